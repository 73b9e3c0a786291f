// Stands in for <windows.h>: the calls that the module makes, by their Windows names, signatures and values.
#pragma once

#include <corecrt.h>
#include <errhandlingapi.h>
#include <fileapi.h>
#include <handleapi.h>
#include <libloaderapi.h>
#include <memoryapi.h>
#include <minwindef.h>
#include <processenv.h>
#include <processthreadsapi.h>
#include <profileapi.h>
#include <rpc.h>
#include <securitybaseapi.h>
#include <stringapiset.h>
#include <synchapi.h>
#include <sysinfoapi.h>
#include <threadpoollegacyapiset.h>
#include <timezoneapi.h>
#include <winbase.h>
#include <wincrypt.h>
#include <winerror.h>
#include <winreg.h>
