#pragma once

// The shared module of the main window. Its error box (ShowError) lives in the toolkit, so
// that every window words a failure alike.
#include "app/toolkit/ErrorBox.h"

class QLineEdit;
class QPushButton;

namespace orvanta {

// Enter in a dimension box (keyAscii 13) presses calculate when both boxes hold numbers;
// every other key, or Enter with a box that is not a number, does nothing.
void CheckEnterKey(const QLineEdit& diameter, const QLineEdit& depth, QPushButton& calculate, int keyAscii);

}  // namespace orvanta
