#pragma once

// Asks the program to end: every modal window still open (a notice, the
// dialog, a message box) is closed as its close box would, and the message
// loop ends once control is back in it; made before the loop runs, the loop
// is not entered. Call it on the user-interface thread.
void RequestApplicationEnd();

// True once the end has been asked for: work under way (a scan showing
// notices) stops instead of going on unseen. Safe to read from any thread.
bool ApplicationEndRequested();
