// The configuration file reader: one pass over the file, applying the
// directives of the requested domain's section through one table.

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <variant>
#include <vector>

#include "cgi/Globals.h"
#include "cgi/Markup.h"
#include "config/DomainSettings.h"

namespace {

const char* const kProgramName = "quorlex";
const char* const kFileVersion = "1.10";

// A line split at every colon: the key and the values after it.
struct ConfigLine {
    std::string key;
    std::vector<std::string> values;

    // Value n counts from 1, as the directives name them.
    const std::string& value(std::size_t n) const { return values[n - 1]; }
    bool has(std::size_t n) const { return values.size() >= n; }
};

ConfigLine splitLine(const std::string& line)
{
    ConfigLine result;
    std::size_t start = 0;
    std::size_t colon = line.find(':');
    result.key = line.substr(0, colon);
    while (colon != std::string::npos) {
        start = colon + 1;
        colon = line.find(':', start);
        result.values.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    }
    return result;
}

// Value 1 of a control key; a line without a colon is its own value.
const std::string& controlValue(const std::string& line, const ConfigLine& split)
{
    return split.has(1) ? split.value(1) : line;
}

int number(const std::string& text) { return std::atoi(text.c_str()); }

} // namespace

// The directive table: each directive names the kind of value it takes and
// the member it sets, or the handler that builds its record.
struct DirectiveTable {
    using Text = std::string DomainSettings::*;
    using Flag = bool DomainSettings::*;
    using Number = int DomainSettings::*;
    using Handler = void (*)(DomainSettings&, const ConfigLine&);
    using Target = std::variant<Text, Flag, Number, Handler>;

    struct Directive {
        std::string_view name;
        Target target;
    };

    static const std::vector<Directive>& directives();
    static void apply(DomainSettings& settings, const ConfigLine& line);

    static void orgName(DomainSettings& s, const ConfigLine& line)
    {
        s.OrgName = line.value(1);
        if (line.has(2)) {
            s.OrgName += "." + line.value(2);
        }
    }

    static void defineAddDn(DomainSettings& s, const ConfigLine& line)
    {
        s.DefineAddDn.push_back(line.value(1));
        ++s.DefineAddDnCount;
    }

    static void defineAddCn(DomainSettings& s, const ConfigLine& line)
    {
        s.DefineAddCn.push_back(line.value(1));
        ++s.DefineAddCnCount;
    }

    static void objectClass(DomainSettings& s, const ConfigLine& line)
    {
        s.ObjectClass.push_back(line.value(1));
        ++s.ObjectClassCount;
    }

    static void urlAttribute(DomainSettings& s, const ConfigLine& line)
    {
        if (!line.has(4)) {
            return;
        }
        const std::string& text = line.value(4);
        s.UrlAttributes.push_back({line.value(1), DomainSettings::isTrue(line.value(2)), line.value(3),
                                   text.empty() ? std::string("Link") : text});
        ++s.UrlAttributeCount;
    }

    static void imgAttribute(DomainSettings& s, const ConfigLine& line)
    {
        if (!line.has(4)) {
            return;
        }
        s.ImgAttributes.push_back({line.value(1), DomainSettings::isTrue(line.value(2)), line.value(3), line.value(4)});
        ++s.ImgAttributeCount;
    }

    static void wtaiAttribute(DomainSettings& s, const ConfigLine& line)
    {
        if (!line.has(4)) {
            return;
        }
        s.WtaiAttributes.push_back({line.value(1), DomainSettings::isTrue(line.value(2)),
                                    DomainSettings::isTrue(line.value(3)), DomainSettings::isTrue(line.value(4))});
        ++s.WtaiAttributeCount;
    }

    static void addAttribute(DomainSettings& s, const ConfigLine& line)
    {
        if (!line.has(3)) {
            return;
        }
        s.AddAttributes.push_back({line.value(1), line.value(2), std::string(), DomainSettings::isTrue(line.value(3))});
        ++s.AddAttributeCount;
    }

    static void field(DomainSettings& s, const ConfigLine& line)
    {
        if (!line.has(12)) {
            return;
        }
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
        f.position = s.FieldCount;
        s.Fields.push_back(f);
        ++s.FieldCount;
    }

    // Values 2 to 9 go to the map record one by one, as far as the line goes.
    static void displayMapUrl(DomainSettings& s, const ConfigLine& line)
    {
        using Setter = void (*)(const std::string&);
        static const Setter setters[] = {
            [](const std::string& v) { mapAddress.setHttpPrefix(DomainSettings::isTrue(v)); },
            [](const std::string& v) { mapAddress.setProvider(v); },
            [](const std::string& v) { mapAddress.setLinkText(v); },
            [](const std::string& v) { mapAddress.setCountryAttribute(v); },
            [](const std::string& v) { mapAddress.setPostalCodeAttribute(v); },
            [](const std::string& v) { mapAddress.setStateAttribute(v); },
            [](const std::string& v) { mapAddress.setCityAttribute(v); },
            [](const std::string& v) { mapAddress.setStreetAttribute(v); },
        };
        s.DisplayMapURL = DomainSettings::isTrue(line.value(1));
        for (std::size_t n = 2; n <= 9 && line.has(n); ++n) {
            setters[n - 2](line.value(n));
        }
    }
};

const std::vector<DirectiveTable::Directive>& DirectiveTable::directives()
{
    using S = DomainSettings;
    static const std::vector<Directive> table = {
        {"OrgLogo", &S::OrgLogo},
        {"HtmlLang", &S::HtmlLang},
        {"HtmlCharset", &S::HtmlCharset},
        {"TextColor", &S::TextColor},
        {"LinkColor", &S::LinkColor},
        {"VLinkColor", &S::VLinkColor},
        {"PageType", &S::PageType},
        {"UrlReturnLink", &S::UrlReturnLink},
        {"TechContact", &S::TechContact},
        {"WebServer", &S::WebServer},
        {"CgiBinPath", &S::CgiBinPath},
        {"LdapServer", &S::LdapServer},
        {"SearchBase", &S::SearchBase},
        {"AddFilter", &S::AddFilter},
        {"FilterPrefix", &S::FilterPrefix},
        {"FilterSuffix", &S::FilterSuffix},
        {"IgnoreType", &S::IgnoreType},
        {"DefaultDisplayDn", &S::DefaultDisplayDn},
        {"BindDn", &S::BindDn},
        {"BindPw", &S::BindPw},
        {"ReadBindDn", &S::ReadBindDn},
        {"ReadBindPw", &S::ReadBindPw},
        {"SortResultsBy", &S::SortResultsBy},
        {"UpdateModifyTriggerScript", &S::UpdateModifyTriggerScript},
        {"UpdateModifyTriggerData", &S::UpdateModifyTriggerData},
        {"VcardCharset", &S::VcardCharset},
        {"VcardOrgName", &S::VcardOrgName},
        {"OutputEmailCutPaste", &S::OutputEmailCutPaste},
        {"UpdateDnInput", &S::UpdateDnInput},
        {"UpdateDefaultDisplayDn", &S::UpdateDefaultDisplayDn},
        {"UpdatePassword", &S::UpdatePassword},
        {"ReadPassword", &S::ReadPassword},
        {"AllowURLAccess", &S::AllowURLAccess},
        {"UpdateModify", &S::UpdateModify},
        {"UpdateModifyTrigger", &S::UpdateModifyTrigger},
        {"DisplayFullInfoLink", &S::DisplayFullInfoLink},
        {"DeleteEntry", &S::DeleteEntry},
        {"DisplayVcard", &S::DisplayVcard},
        {"AddRuleMIperiod", &S::AddRuleMIperiod},
        {"WebServerPort", &S::WebServerPort},
        {"LdapPort", &S::LdapPort},
        {"InfoDisplayNumberOfConcatenationAttributes", &S::InfoDisplayNumberOfConcatenationAttributes},
        {"InfoDisplayCommaAfterAttributeNumber", &S::InfoDisplayCommaAfterAttributeNumber},
        {"OrgName", &DirectiveTable::orgName},
        {"DefineAddDn", &DirectiveTable::defineAddDn},
        {"DefineAddCn", &DirectiveTable::defineAddCn},
        {"ObjectClass", &DirectiveTable::objectClass},
        {"UrlAttribute", &DirectiveTable::urlAttribute},
        {"ImgAttribute", &DirectiveTable::imgAttribute},
        {"WtaiAttribute", &DirectiveTable::wtaiAttribute},
        {"AddAttribute", &DirectiveTable::addAttribute},
        {"field", &DirectiveTable::field},
        {"DisplayMapURL", &DirectiveTable::displayMapUrl},
    };
    return table;
}

void DirectiveTable::apply(DomainSettings& settings, const ConfigLine& line)
{
    for (const Directive& directive : directives()) {
        if (directive.name != line.key) {
            continue;
        }
        const std::string& first = line.value(1);
        if (auto text = std::get_if<Text>(&directive.target)) {
            settings.*(*text) = first;
        } else if (auto flag = std::get_if<Flag>(&directive.target)) {
            settings.*(*flag) = DomainSettings::isTrue(first);
        } else if (auto count = std::get_if<Number>(&directive.target)) {
            settings.*(*count) = number(first);
        } else {
            std::get<Handler>(directive.target)(settings, line);
        }
        return;
    }
}

void DomainSettings::applyEndDefaults()
{
    const std::pair<std::string DomainSettings::*, const char*> textDefaults[] = {
        {&DomainSettings::OrgName, "QUORLEX"},
        {&DomainSettings::LdapServer, "127.0.0.1"},
        {&DomainSettings::HtmlLang, "EN"},
        {&DomainSettings::HtmlCharset, "UTF-8"},
        {&DomainSettings::VcardCharset, "us-ascii"},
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
    if (LdapPort == 0) {
        LdapPort = 389;
    }
    const cgicc::CgiEnvironment& environment = formData.getEnvironment();
    if (WebServer.empty()) {
        WebServer = environment.getServerName();
    }
    if (WebServer.empty()) {
        WebServer = "127.0.0.1";
    }
    if (WebServerPort == 0) {
        WebServerPort = static_cast<int>(environment.getServerPort());
    }
}

std::string DomainSettings::readConfiguration(const std::string& domainName)
{
    const std::string path = configurationPath();
    std::ifstream file(path);
    if (!file) {
        return "File SYS_CONFIG_FILE could not be opened";
    }
    bool inside = false;
    bool found = false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const ConfigLine split = splitLine(line);
        if (split.key == "program" && controlValue(line, split) != kProgramName) {
            return "ERROR: Error in configuration file " + path + "\n       Looking for program name quorlex.";
        }
        if (split.key == "version" && controlValue(line, split) != kFileVersion) {
            return std::string("ERROR: Configuration file version does not match the version of the CGI software.") +
                   "<BR>       Program Version: " + kFileVersion + "<BR>       Configuration file version: " +
                   controlValue(line, split);
        }
        if (split.key == "START") {
            inside = controlValue(line, split) == domainName;
            found = found || inside;
            continue;
        }
        if (inside && split.has(1)) {
            DirectiveTable::apply(*this, split);
        }
    }
    applyEndDefaults();
    if (!found) {
        return "ERROR: No domain defined for " + markup::text(domainName) + " in <TT>" + path + "</TT>.";
    }
    return std::string();
}
