#!/bin/sh
# Trigger script of the Quorlex sample: quorlex.cgi runs it after every
# update with the path of the trigger data file (the changed entry's values
# as comma-separated lines) as its only argument. It appends that file,
# after a line with the time, to trigger.log in the same directory.
#
# A real script would hand the values on, for instance to a staff database.
# Its output is never read and its exit status is not looked at.
[ $# -eq 1 ] && [ -r "$1" ] || exit 1
log="$(dirname "$1")/trigger.log"
{
    echo "# $(date '+%Y-%m-%d %H:%M:%S') update"
    cat "$1"
} >>"$log"
