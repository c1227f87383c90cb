// The names the system's services database gives to ports. Looking a port
// up reads the database (/etc/services) from the top, which costs more than
// the rest of a short request; a FastCGI worker keeps one of these for its
// whole life, so it reads each port's entry once.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ServiceNames {
public:
    // The database's name for the port under any protocol; empty when the
    // database names none (or cannot be read).
    static std::string lookUp(int port);

    // As lookUp, remembering the answer for the next request.
    const std::string& nameOf(int port);

private:
    std::vector<std::pair<int, std::string>> known;
};
