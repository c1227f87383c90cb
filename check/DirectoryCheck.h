// quorlex-check --connect: binds to each checked domain's directory server
// with the identities quorlex.cgi uses and says what happened.
#pragma once

#include "check/ConfigCheck.h"

namespace check {

void checkDirectory(const CheckedDomain& domain, Findings& findings);

} // namespace check
