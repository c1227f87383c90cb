// The SASL library that libldap brings along: its plugins are left
// unloaded while every bind is a simple one.
#pragma once

namespace directory {

// Points the SASL library's plugin search at no directory, so that the
// first directory handle does not load every mechanism plugin installed
// on the machine (the largest part of a small search's start-up). Takes
// effect only before that first handle; later calls change nothing.
// Call it only while no bind of the process is a SASL bind: every bind
// of the program is a simple bind (DirectorySession::bind).
void skipSaslPlugins();

} // namespace directory
