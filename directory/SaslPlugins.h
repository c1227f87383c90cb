// The SASL library that libldap brings along: its plugins are left
// unloaded while every bind is a simple one.
#pragma once

namespace directory {

// Initialises the SASL library's client side before libldap does, refusing
// every mechanism plugin the library finds, so that the first directory
// handle does not load all those installed on the machine (the largest part
// of a small search's start-up). libldap's own initialisation then finds the
// library ready and goes on to read ldap.conf and the user's ldaprc as
// before. Takes effect before the first handle; later calls change nothing.
// Call it only while no bind of the process is a SASL bind: every bind of
// the program is a simple bind (DirectorySession::bind).
void skipSaslPlugins();

} // namespace directory
