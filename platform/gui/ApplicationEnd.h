#pragma once

// Asks the program to end. Made from a handler, it takes effect once control
// is back in the message loop; made before the loop runs, the loop ends as
// soon as it starts.
void RequestApplicationEnd();
