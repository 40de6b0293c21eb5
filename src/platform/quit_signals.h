#pragma once

// Makes the termination signals (SIGTERM at logout, SIGINT, SIGHUP) quit the app the way closing its window
// does, so what runs at quit (stopping yt-dlp) runs for them too. The handler only writes a byte to a pipe;
// the event loop reads it and quits. Call once, after the application object exists. Windows has no such
// signals; there the job objects end the children with the app.
void quitOnTerminationSignals();
