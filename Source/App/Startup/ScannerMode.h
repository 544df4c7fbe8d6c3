// Scanner mode: started with exactly "-VST" and a module path, the program examines that one
// VST 2 module and writes the scan file, without a display and without the main window, so that
// a module that crashes or hangs ends or blocks only this process.
#pragma once

// True when the arguments ask for scanner mode.
bool IsScannerMode(int argc, char** argv);
// Runs the scan; the exit status: 0 when the scan file was written, else 1.
int RunScannerMode(int argc, char** argv);
