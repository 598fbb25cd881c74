#pragma once
// Password boxes show each typed character as "*", whatever the style's own mask character is.
class QLineEdit;

// Masks the box's text with "*".
void MakePasswordBox(QLineEdit* box);
