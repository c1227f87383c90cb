// The configuration file reader: one pass over the file, applying the
// directives of the requested domain's section through one table.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "text/PlainText.h"
#include "config/DirectiveTable.h"
#include "config/DomainSettings.h"

using config::ConfigLine;

namespace {

// atoi reads the leading digits and stops at the first other character, so "389x" gives 389 and
// "abc" gives 0. Callers that treat 0 as unset therefore treat plain text the same way.
int number(const std::string& text) { return std::atoi(text.c_str()); }

// Every value from the first on, joined again by the colons that split them.
std::string restOfLine(const ConfigLine& line)
{
    // Value 1 is read without a test, so a row whose handler comes here must require at least one
    // value, as "t*" does. Empty values keep their colon: "LoginFilter:a::b" splits into "a", ""
    // and "b" and comes back as "a::b".
    std::string text = line.value(1);
    for (std::size_t n = 2; line.has(n); ++n) {
        text += ":" + line.value(n);
    }
    return text;
}

} // namespace

// Counts the letters before the bar, less a closing star. For "ttt*" there is no bar, substr takes
// all four characters and the star is deducted, giving 3; for "t|n" only "t" is left, giving 1.
std::size_t DirectiveTable::Directive::required() const
{
    const std::size_t bar = values.find('|');
    const std::string_view letters = values.substr(0, bar);
    // The size test comes first because back() on an empty view is undefined.
    return letters.size() - (letters.size() > 0 && letters.back() == '*' ? 1 : 0);
}

std::size_t DirectiveTable::Directive::maximum() const
{
    if (!values.empty() && values.back() == '*') {
        return std::string_view::npos;
    }
    const std::size_t bar = values.find('|');
    // The bar is a separator and not a value, so it is deducted: "f|fttttttt" has ten characters
    // and allows nine values.
    return values.size() - (bar == std::string_view::npos ? 0 : 1);
}

// Walks the letters and counts only those that stand for a value. In "f|fttttttt", value 2 is the
// "f" after the bar, because the bar itself is passed over without raising the count.
DirectiveTable::Kind DirectiveTable::Directive::kind(std::size_t n) const
{
    std::size_t seen = 0;
    for (char letter : values) {
        if (letter == '|' || letter == '*') {
            continue;
        }
        if (++seen == n) {
            return letter == 'f' ? Kind::Flag : letter == 'n' ? Kind::Number : Kind::Text;
        }
    }
    return Kind::Text;
}

void DirectiveTable::orgName(DomainSettings& s, const ConfigLine& line)
{
    // "OrgName:a:b" is stored as "a.b", and a third value would be ignored. The assignment
    // replaces the name set by an earlier line, so repeated lines do not pile up.
    s.OrgName = line.value(1);
    if (line.has(2)) {
        s.OrgName += "." + line.value(2);
    }
}

void DirectiveTable::defineAddDn(DomainSettings& s, const ConfigLine& line)
{
    // Each line adds one entry, so the order of the lines in the file becomes the position that
    // getDefineAddDn takes.
    s.DefineAddDn.push_back(line.value(1));
}

void DirectiveTable::defineAddCn(DomainSettings& s, const ConfigLine& line)
{
    s.DefineAddCn.push_back(line.value(1));
}

void DirectiveTable::objectClass(DomainSettings& s, const ConfigLine& line)
{
    s.ObjectClass.push_back(line.value(1));
}

void DirectiveTable::urlAttribute(DomainSettings& s, const ConfigLine& line)
{
    // The row "tftt" requires four values, so value 4 exists here but may be empty. A line ending
    // in a colon, such as "UrlAttribute:a:T:b:", has that empty fourth value and gets the text
    // "Link"; without the last colon it has three values and apply drops it.
    const std::string& text = line.value(4);
    s.UrlAttributes.push_back({line.value(1), DomainSettings::isTrue(line.value(2)), line.value(3),
                               text.empty() ? std::string("Link") : text});
}

void DirectiveTable::imgAttribute(DomainSettings& s, const ConfigLine& line)
{
    s.ImgAttributes.push_back({line.value(1), DomainSettings::isTrue(line.value(2)), line.value(3), line.value(4)});
}

void DirectiveTable::wtaiAttribute(DomainSettings& s, const ConfigLine& line)
{
    // The row "tfff" makes the last three values flags, so anything but exactly "T", such as "t"
    // or "1", is stored as off.
    s.WtaiAttributes.push_back({line.value(1), DomainSettings::isTrue(line.value(2)),
                                DomainSettings::isTrue(line.value(3)), DomainSettings::isTrue(line.value(4))});
}

void DirectiveTable::addAttribute(DomainSettings& s, const ConfigLine& line)
{
    // The line has no text for the third member, so it starts as an empty string, and the flag in
    // value 3 goes to the fourth.
    s.AddAttributes.push_back({line.value(1), line.value(2), std::string(), DomainSettings::isTrue(line.value(3))});
}

// Reads twelve values without testing for them and relies on the twelve required letters of its
// row. A change to the number of values read here must go into that row as well.
void DirectiveTable::field(DomainSettings& s, const ConfigLine& line)
{
    FieldDefinition f;
    f.attribute = line.value(1);
    f.leadingWildcard = DomainSettings::isTrue(line.value(2));
    f.trailingWildcard = DomainSettings::isTrue(line.value(3));
    f.label = line.value(4);
    f.searchOption = line.value(5);
    f.inResultList = DomainSettings::isTrue(line.value(6));
    f.inInformation = DomainSettings::isTrue(line.value(7));
    f.modifiable = DomainSettings::isTrue(line.value(8));
    f.inputSize = number(line.value(9));
    f.spareNumber = number(line.value(10));
    f.vcardProperty = line.value(11);
    f.triggerData = DomainSettings::isTrue(line.value(12));
    // Taken before the push, the size is the index the new record is about to get: the first field
    // line gets 0, the second 1. It has to stay ahead of push_back to match the position used by
    // DomainSettings::field.
    f.position = static_cast<int>(s.Fields.size());
    s.Fields.push_back(f);
}

// The same for a search filter.
void DirectiveTable::loginFilter(DomainSettings& s, const ConfigLine& line) { s.LoginFilter = restOfLine(line); }

// The attribute and, when the line gives one, the size limit in bytes.
void DirectiveTable::photoAttribute(DomainSettings& s, const ConfigLine& line)
{
    s.PhotoAttribute = line.value(1);
    // A line without a second value sets the limit back to 0, also after an earlier line that gave
    // one. getPhotoSizeLimit turns 0 or a negative number into 256 * 1024, which is 262144 bytes.
    s.PhotoSizeLimit = line.has(2) ? number(line.value(2)) : 0;
}

// Values 2 to 9 go to the map settings one by one, as far as the line goes.
void DirectiveTable::displayMapUrl(DomainSettings& s, const ConfigLine& line)
{
    using Setter = void (*)(MapSettings&, const std::string&);
    // The order of the entries is the order of the values on the line: value n is handled by entry
    // n - 2, so value 4 reaches the third entry, the link text. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    static const Setter setters[] = {
        [](MapSettings& m, const std::string& v) { m.httpPrefix = DomainSettings::isTrue(v); },
        [](MapSettings& m, const std::string& v) { m.provider = v; },
        [](MapSettings& m, const std::string& v) { m.linkText = v.empty() ? "Map" : v; },
        [](MapSettings& m, const std::string& v) { m.countryAttribute = v; },
        [](MapSettings& m, const std::string& v) { m.postalCodeAttribute = v; },
        [](MapSettings& m, const std::string& v) { m.stateAttribute = v; },
        [](MapSettings& m, const std::string& v) { m.cityAttribute = v; },
        [](MapSettings& m, const std::string& v) { m.streetAttribute = v; },
    };
    s.DisplayMapURL = DomainSettings::isTrue(line.value(1));
    // The bound of 9 matches the eight setters and must change with them, or the index runs past
    // the array. A short line leaves the remaining map settings as they were, so the "Map" text is
    // set here only when value 4 is present, though empty.
    for (std::size_t n = 2; n <= 9 && line.has(n); ++n) {
        setters[n - 2](s.Map, line.value(n));
    }
}

// A URL holds colons of its own: the directive takes the rest of the line.
void DirectiveTable::styleSheetUrl(DomainSettings& s, const ConfigLine& line) { s.StyleSheetUrl = restOfLine(line); }

// Label:language:attribute:label; the label may hold colons.
void DirectiveTable::label(DomainSettings& s, const ConfigLine& line)
{
    // Joining starts at value 3 because the first two stay separate: "Label:de:cn:a:b" yields
    // "de", "cn" and the text "a:b".
    std::string text = line.value(3);
    for (std::size_t n = 4; line.has(n); ++n) {
        text += ":" + line.value(n);
    }
    s.LabelTranslations.push_back({line.value(1), line.value(2), text});
}

// The same for a list of LDAP URIs.
void DirectiveTable::ldapUri(DomainSettings& s, const ConfigLine& line) { s.LdapUri = restOfLine(line); }

// And for a list of host:port pairs.
void DirectiveTable::ldapReferralHosts(DomainSettings& s, const ConfigLine& line)
{
    s.LdapReferralHosts = restOfLine(line);
}

// One number bounds both waits; a second one bounds each operation on its
// own. A number below 1 sets no bound, so the defaults stay.
void DirectiveTable::ldapTimeout(DomainSettings& s, const ConfigLine& line)
{
    // The first number sets both waits and the second then overrides one, so the order matters.
    // "5:20" gives 5 for connecting and 20 for operations, "5:0" gives 5 for both, and "0:20"
    // changes only the operation wait.
    const int seconds = number(line.value(1));
    if (seconds > 0) {
        s.LdapConnectTimeout = seconds;
        s.LdapOperationTimeout = seconds;
    }
    if (line.has(2) && number(line.value(2)) > 0) {
        s.LdapOperationTimeout = number(line.value(2));
    }
}

// Builds the table on the first call and hands out the same vector afterwards, so the pointers
// from find stay valid. The type of each target picks its variant alternative and with it the
// branch taken in apply. A row that names a member stores value 1 alone: "SearchBase:a:b" keeps
// "a", so a directive whose text may hold colons needs a handler and a "*" row.
const std::vector<DirectiveTable::Directive>& DirectiveTable::directives()
{
    using S = DomainSettings;
    using D = DirectiveTable;
    static const std::vector<Directive> table = {
        {"OrgLogo", "t", &S::OrgLogo},
        {"HtmlLang", "t", &S::HtmlLang},
        {"HtmlLanguages", "t", &S::HtmlLanguages},
        {"Label", "ttt*", &D::label},
        {"HtmlCharset", "t", &S::HtmlCharset},
        {"TextColor", "t", &S::TextColor},
        {"LinkColor", "t", &S::LinkColor},
        {"VLinkColor", "t", &S::VLinkColor},
        {"PageType", "t", &S::PageType, "HtmlExtra|HtmlMinimal|WmlMinimal|Html5"},
        {"UrlReturnLink", "t", &S::UrlReturnLink},
        {"TechContact", "t", &S::TechContact},
        {"WebServer", "t", &S::WebServer},
        {"CgiBinPath", "t", &S::CgiBinPath},
        {"LdapServer", "t", &S::LdapServer},
        {"SearchBase", "t", &S::SearchBase},
        {"AddFilter", "t", &S::AddFilter},
        {"FilterPrefix", "t", &S::FilterPrefix},
        {"FilterSuffix", "t", &S::FilterSuffix},
        {"IgnoreType", "t", &S::IgnoreType},
        {"DefaultDisplayDn", "t", &S::DefaultDisplayDn},
        {"BindDn", "t", &S::BindDn},
        {"BindPw", "t", &S::BindPw},
        {"ReadBindDn", "t", &S::ReadBindDn},
        {"ReadBindPw", "t", &S::ReadBindPw},
        {"SortResultsBy", "t", &S::SortResultsBy},
        {"UpdateModifyTriggerScript", "t", &S::UpdateModifyTriggerScript},
        {"UpdateModifyTriggerData", "t", &S::UpdateModifyTriggerData},
        {"VcardCharset", "t", &S::VcardCharset},
        {"VcardOrgName", "t", &S::VcardOrgName},
        {"VcardVersion", "t", &S::VcardVersion, "2.1|3.0|4.0"},
        {"VcardPhoto", "t", &S::VcardPhoto},
        {"OutputEmailCutPaste", "f", &S::OutputEmailCutPaste},
        {"UpdateDnInput", "f", &S::UpdateDnInput},
        {"UpdateDefaultDisplayDn", "f", &S::UpdateDefaultDisplayDn},
        {"UpdatePassword", "f", &S::UpdatePassword},
        {"ReadPassword", "f", &S::ReadPassword},
        {"AllowURLAccess", "f", &S::AllowURLAccess},
        {"UpdateModify", "f", &S::UpdateModify},
        {"UpdateModifyTrigger", "f", &S::UpdateModifyTrigger},
        {"DisplayFullInfoLink", "f", &S::DisplayFullInfoLink},
        {"DeleteEntry", "f", &S::DeleteEntry},
        {"DisplayVcard", "f", &S::DisplayVcard},
        {"AddRuleMIperiod", "f", &S::AddRuleMIperiod},
        {"WebServerPort", "n", &S::WebServerPort},
        {"LdapPort", "n", &S::LdapPort},
        {"InfoDisplayNumberOfConcatenationAttributes", "n", &S::InfoDisplayNumberOfConcatenationAttributes},
        {"InfoDisplayCommaAfterAttributeNumber", "n", &S::InfoDisplayCommaAfterAttributeNumber},
        {"ResultPageSize", "n", &S::ResultPageSize},
        {"ChangeRecordDirectory", "t", &S::ChangeRecordDirectory},
        {"AuditLog", "t", &S::AuditLog},
        {"LoginFilter", "t*", &D::loginFilter},
        {"PhotoAttribute", "t|n", &D::photoAttribute},
        {"ChangeResultKeyFile", "t", &S::ChangeResultKeyFile},
        {"LogRequestContext", "f", &S::LogRequestContext},
        {"StyleSheetUrl", "t*", &D::styleSheetUrl},
        {"OrgName", "t|t", &D::orgName},
        {"DefineAddDn", "t", &D::defineAddDn},
        {"DefineAddCn", "t", &D::defineAddCn},
        {"ObjectClass", "t", &D::objectClass},
        {"UrlAttribute", "tftt", &D::urlAttribute},
        {"ImgAttribute", "tftt", &D::imgAttribute},
        {"WtaiAttribute", "tfff", &D::wtaiAttribute},
        {"AddAttribute", "ttf", &D::addAttribute},
        {"field", "tffttfffnntf", &D::field},
        {"DisplayMapURL", "f|fttttttt", &D::displayMapUrl},
        {"LdapUri", "t*", &D::ldapUri},
        {"LdapReferralHosts", "t*", &D::ldapReferralHosts},
        {"LdapStartTLS", "f", &S::LdapStartTLS},
        {"LdapTLSCACertFile", "t", &S::LdapTLSCACertFile},
        {"LdapTLSRequireCert", "t", &S::LdapTLSRequireCert},
        {"LdapTimeout", "n|n", &D::ldapTimeout},
        {"QuickSearch", "t", &S::QuickSearch},
        {"SearchFolding", "f", &S::SearchFolding},
        {"PhoneAttributes", "t", &S::PhoneAttributes},
        {"SearchSuggestions", "f", &S::SearchSuggestions},
        {"ExportResults", "f", &S::ExportResults},
        {"LdapIdleClose", "n", &S::LdapIdleClose},
    };
    return table;
}

const DirectiveTable::Directive* DirectiveTable::find(std::string_view name)
{
    // A linear search that returns the first match, so a second row with the same name would never
    // be reached. The reference in the loop matters: the address returned must be that of the row
    // in the table, not of a local copy.
    for (const Directive& directive : directives()) {
        if (directive.name == name) {
            return &directive;
        }
    }
    return nullptr;
}

// Looks the key up, checks the number of values and then stores value 1 or calls the handler.
// Repeating a directive with a plain member replaces the earlier value, while a handler that
// appends adds another record.
void DirectiveTable::apply(DomainSettings& settings, const ConfigLine& line)
{
    const Directive* directive = find(line.key);
    // The null test must come first, since required() is called through the pointer. This is also
    // the only check on the number of values before the handlers index into the line.
    if (directive == nullptr || !line.has(directive->required())) {
        return;
    }
    // Safe to index for the rows of the table, because each of them requires at least one value.
    const std::string& first = line.value(1);
    if (auto text = std::get_if<Text>(&directive->target)) {
        settings.*(*text) = first;
    } else if (auto flag = std::get_if<Flag>(&directive->target)) {
        settings.*(*flag) = DomainSettings::isTrue(first);
    } else if (auto count = std::get_if<Number>(&directive->target)) {
        settings.*(*count) = number(first);
    } else {
        // Handler is the one alternative left after the three tests above, so std::get finds it. A
        // new alternative in Target needs its own branch before this one.
        std::get<Handler>(directive->target)(settings, line);
    }
}

// Fills only what is still empty or 0, so it has to run after the directives have been applied. A
// line such as "LdapServer:" stores an empty text and therefore ends up with the default too.
void DomainSettings::applyFileDefaults()
{
    const std::pair<std::string DomainSettings::*, const char*> textDefaults[] = {
        {&DomainSettings::OrgName, "QUORLEX"},
        {&DomainSettings::LdapServer, "127.0.0.1"},
        {&DomainSettings::HtmlLang, "EN"},
        {&DomainSettings::HtmlCharset, "UTF-8"},
        {&DomainSettings::VcardCharset, "us-ascii"},
        {&DomainSettings::VcardVersion, "2.1"},
        {&DomainSettings::BackgroundColor, "#d0d0d0"},
        {&DomainSettings::TextColor, "#000000"},
        {&DomainSettings::LinkColor, "#0000ff"},
        {&DomainSettings::VLinkColor, "#000080"},
        {&DomainSettings::SortResultsBy, "cn"},
    };
    for (const auto& [member, value] : textDefaults) {
        if ((this->*member).empty()) {
            this->*member = value;
        }
    }
    // A port that atoi reads as 0, such as "LdapPort:abc", is replaced here just like a missing
    // one.
    if (LdapPort == 0) {
        LdapPort = 389;
    }
}

void DomainSettings::applyEndDefaults(const ServerIdentity& server)
{
    applyFileDefaults();
    // Must be recorded before the fallbacks below fill WebServer, or the flag would be true for a
    // name that came from the request or the fixed address.
    WebServerNamed = !WebServer.empty();
    if (WebServer.empty()) {
        WebServer = server.name;
    }
    if (WebServer.empty()) {
        WebServer = "127.0.0.1";
    }
    if (WebServerPort == 0) {
        // A request without a port passes 0, and WebServerPort then stays 0.
        WebServerPort = server.port;
    }
}

// Makes one pass over the file: control keys are checked wherever they stand, START switches the
// section on or off, and directives are applied only while it is on. Settings are written straight
// into this object, so a run that stops at a program or version mismatch has neither read the rest
// nor filled the end defaults.
Message DomainSettings::readConfiguration(const std::string& domainName, const ServerIdentity& server)
{
    ConfigurationPath = server.configurationFile.empty() ? configurationPath() : server.configurationFile;
    const std::string& path = ConfigurationPath;
    static const char* const unreadable = "File SYS_CONFIG_FILE could not be opened";
    // Cleared first so that the reason for an earlier failure does not outlast a later successful
    // read.
    ConfigurationReadError.clear();
    std::ifstream file(path);
    if (!file) {
        // errno is read straight after the failed open, before another library call can change it.
        ConfigurationReadError = std::strerror(errno);
        return Message(unreadable);
    }
    bool inside = false;
    bool found = false;
    config::LineScanner lines(file);
    std::string line;
    ConfigLine split;
    while (lines.next(line, split)) {
        // The reference points into line or split, and both are overwritten by the next call to
        // next, so it must not be kept beyond this turn of the loop.
        const std::string& control = config::controlValue(line, split);
        if (split.key == "program" && control != config::kProgramName) {
            return Message("ERROR: Error in configuration file ").value(path).add("\n       Looking for program name quorlex.");
        }
        if (split.key == "version" && control != config::kFileVersion) {
            return Message("ERROR: Configuration file version does not match the version of the CGI software.")
                .lineBreak()
                .add(std::string("       Program Version: ") + config::kFileVersion)
                .lineBreak()
                .add("       Configuration file version: ")
                .value(control);
        }
        if (split.key == "START") {
            // Each START decides anew, so another domain's START ends the section. With sections
            // for a, b and a, both sections of a are applied in file order, and found stays true
            // once it has been set.
            inside = control == domainName;
            found = found || inside;
            continue;
        }
        if (inside && split.has(1)) {
            DirectiveTable::apply(*this, split);
        }
    }
    // A path that names a directory opens but cannot be read.
    if (file.bad()) {
        // The normal end of the file sets eofbit and failbit but not badbit, so it does not lead
        // here.
        ConfigurationReadError = std::strerror(errno);
        return Message(unreadable);
    }
    // Runs before the two checks below: an unknown domain still leaves settings with their
    // defaults, and an empty VcardVersion has become "2.1" before it is compared.
    applyEndDefaults(server);
    if (!found) {
        // The message also goes to the error log.
        return Message("ERROR: No domain defined for ")
            .value(withVisibleControls(domainName))
            .add(" in ")
            .code(path)
            .add(".");
    }
    // The texts are compared exactly, so "3" or "3.0 " with a trailing blank is refused.
    if (VcardVersion != "2.1" && VcardVersion != "3.0" && VcardVersion != "4.0") {
        return Message("ERROR: VcardVersion must be 2.1, 3.0 or 4.0, not \"")
            .value(VcardVersion)
            .add("\", in ")
            .code(path)
            .add(".");
    }
    return Message();
}
