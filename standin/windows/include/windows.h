// Stands in for <windows.h>: the calls that the module makes, by their Windows names, signatures and values. Like the
// real one with WIN32_LEAN_AND_MEAN, as the Windows build has it, it leaves out <rpc.h> and <wincrypt.h>.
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
#include <securitybaseapi.h>
#include <stringapiset.h>
#include <synchapi.h>
#include <sysinfoapi.h>
#include <threadpoollegacyapiset.h>
#include <timezoneapi.h>
#include <winbase.h>
#include <winerror.h>
#include <winnls.h>
#include <winreg.h>
