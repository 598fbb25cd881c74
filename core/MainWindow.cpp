/*
 * Keeps the registered main window in one file-local pointer: nullptr until SetMainWindow, then
 * the last registration.
 */
#include "MainWindow.h"

namespace {
IMainWindow* gMainWindow = nullptr;
}

IMainWindow* MainWindow() { return gMainWindow; }

void SetMainWindow(IMainWindow* window) { gMainWindow = window; }
