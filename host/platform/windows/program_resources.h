#pragma once

// Resource identifiers of quarrow.exe, shared by its resource script and its code.
#define QUARROW_PROGRAM_ICON 1
