#pragma once

// Asks the program to end. Made from a handler, it takes effect once control
// is back in the message loop; made before the loop runs, the loop ends as
// soon as it starts.
void RequestApplicationEnd();

// True once the end has been asked for: work under way (a scan showing
// notices) stops instead of going on unseen.
bool ApplicationEndRequested();
