// Messages as plain text.

#include "text/Message.h"

std::string Message::plain() const
{
    std::string out;
    for (const Part& part : parts_) {
        if (part.mark == Mark::Break) {
            out += '\n';
        } else {
            // Values and code lose their marks here, and nothing in them is escaped.
            out += part.text;
        }
    }
    return out;
}
