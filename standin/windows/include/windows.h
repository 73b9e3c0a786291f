// Stands in for <windows.h>: the calls that the module makes, by their Windows names, signatures and values.
#pragma once

#include <minwindef.h>
