# Shell functions shared by the scripts that start and stop the servers of
# the tests and the demo. Source it; it runs nothing.

# True while the process runs. An exited child stays a zombie until it is
# waited for, and kill -0 still reaches a zombie.
running() {
    local stat
    kill -0 "$1" 2>/dev/null || return 1
    [ -r "/proc/$1/stat" ] || return 0
    read -r stat <"/proc/$1/stat" 2>/dev/null || return 1
    stat="${stat##*) }"
    [ "${stat:0:1}" != Z ]
}
