// The FastCGI mode: when the web server (lighttpd's bin-path, mod_fcgid,
// spawn-fcgi, a systemd socket unit) starts the program with a listening
// socket as standard input, one process serves request after request.
#pragma once

// True when standard input is a listening socket.
bool startedAsFastCgi();

// Accepts and serves requests until SIGTERM (or SIGINT, SIGHUP), which ends
// the worker after the request in progress. Returns the exit status.
int runFastCgi();
