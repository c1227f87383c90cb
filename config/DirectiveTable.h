// The one table of configuration directives. quorlex.cgi applies the lines
// of the requested domain's section through it; quorlex-check checks every
// line against the same rows.
//
// A row is {name, values, target}:
//   values  one letter per value the directive reads, in order:
//           t text, f flag (on exactly for "T"), n number (decimal, read as
//           atoi reads it). Letters before a "|" are required: a line with
//           fewer values is not applied. Letters after the "|" are optional.
//           A final "*" takes any number of further values (for a handler
//           that joins them again, such as a URL holding colons).
//   target  the DomainSettings member that value 1 sets (a text, flag or
//           number member, matching the first letter), or a handler that
//           builds a record from the whole line.
//   choices optional: the values value 1 may take, separated by "|"
//           (quorlex-check names any other value; the reader does not use it).
// Examples: {"SearchBase", "t", &S::SearchBase}, {"OrgName", "t|t", &orgName},
// {"field", "tffttfffnntf", &field}.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/ConfigSyntax.h"
#include "config/DomainSettings.h"

struct DirectiveTable {
    using Text = std::string DomainSettings::*;
    using Flag = bool DomainSettings::*;
    using Number = int DomainSettings::*;
    using Handler = void (*)(DomainSettings&, const config::ConfigLine&);
    using Target = std::variant<Text, Flag, Number, Handler>;

    enum class Kind { Text, Flag, Number };

    struct Directive {
        std::string_view name;
        std::string_view values;
        Target target;
        std::string_view choices = {};

        std::size_t required() const;
        // The largest number of values the directive reads; npos with "*".
        std::size_t maximum() const;
        // The kind of value n (from 1); values past the last letter of a
        // "*" row are text.
        Kind kind(std::size_t n) const;
    };

    static const std::vector<Directive>& directives();
    // The row of that name (compared whole and case-sensitively), or null.
    static const Directive* find(std::string_view name);
    // Applies a line of the selected section: nothing when the key is no
    // directive or the line has fewer values than the directive requires.
    static void apply(DomainSettings& settings, const config::ConfigLine& line);

private:
    static void orgName(DomainSettings& s, const config::ConfigLine& line);
    static void defineAddDn(DomainSettings& s, const config::ConfigLine& line);
    static void defineAddCn(DomainSettings& s, const config::ConfigLine& line);
    static void objectClass(DomainSettings& s, const config::ConfigLine& line);
    static void urlAttribute(DomainSettings& s, const config::ConfigLine& line);
    static void imgAttribute(DomainSettings& s, const config::ConfigLine& line);
    static void wtaiAttribute(DomainSettings& s, const config::ConfigLine& line);
    static void addAttribute(DomainSettings& s, const config::ConfigLine& line);
    static void field(DomainSettings& s, const config::ConfigLine& line);
    static void displayMapUrl(DomainSettings& s, const config::ConfigLine& line);
    static void styleSheetUrl(DomainSettings& s, const config::ConfigLine& line);
    static void label(DomainSettings& s, const config::ConfigLine& line);
    static void ldapUri(DomainSettings& s, const config::ConfigLine& line);
    static void ldapReferralHosts(DomainSettings& s, const config::ConfigLine& line);
    static void ldapTimeout(DomainSettings& s, const config::ConfigLine& line);
    static void loginFilter(DomainSettings& s, const config::ConfigLine& line);
    static void photoAttribute(DomainSettings& s, const config::ConfigLine& line);
};
