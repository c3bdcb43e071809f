#pragma once

#include <QString>

// The caption of every message box and error box: the application title
// derived from the running executable's file name.
QString ApplicationCaption();

// Routes ShowMessage (platform/Messages.h) to a modal message box with one OK
// button and the application title as caption.
void InstallMessageBoxSink();
