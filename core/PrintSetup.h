#pragma once
// Gives the grid dbgMain of the main window's active child window the common print layout: page number,
// page count and print time in the footer, a 16-point bold page header, headings repeated on every page,
// a maximised preview titled "打印预览" at 100 %.
void SetPrintInfo();

class DataGrid;
// The same settings on a given grid (a window that knows its own grid); nothing when grid is null.
void SetPrintInfo(DataGrid* grid);
