/*
 * Finds the path of the configuration file and answers lookups over the record lists filled from
 * it. Searches run in list order, so the first match wins, and those that return a position give
 * -1 for none. Choosing a page language rewrites field labels in place, while the add form's
 * values enter through setAddValue and are then looked up, checked and counted.
 */
#include "config/DomainSettings.h"

#include <cstdlib>
#include <strings.h>

namespace {

// Works for record types with an attribute member. The comparison is exact, unlike the one in
// translatedLabel, which ignores case.
template <typename Record>
int findByAttribute(const std::vector<Record>& records, const std::string& name)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].attribute == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

std::string DomainSettings::configurationPath()
{
    const char* named = std::getenv("QUORLEX_CONF");
    // getenv returns null for an unset name, so that is tested before the first character is read.
    if (named != nullptr && *named != '\0') {
        return named;
    }
    return "/etc/quorlex.conf";
}

const std::string* DomainSettings::translatedLabel(const std::string& language, const std::string& attribute) const
{
    for (const LabelTranslation& translation : LabelTranslations) {
        if (strcasecmp(translation.language.c_str(), language.c_str()) == 0 &&
            strcasecmp(translation.attribute.c_str(), attribute.c_str()) == 0) {
            return &translation.label;
        }
    }
    return nullptr;
}

void DomainSettings::usePageLanguage(const std::string& tag, bool chosen)
{
    PageLanguage = tag;
    LinkLanguage = chosen ? tag : std::string();
    for (FieldDefinition& field : Fields) {
        const std::string* label = translatedLabel(tag, field.attribute);
        if (label == nullptr) {
            continue;
        }
        // Needs the label from before the translation, so it must stay ahead of the assignment to
        // field.label. An option "Name" beside a label "name" gets the translated text, while
        // searchOption itself is unchanged.
        if (!field.searchOption.empty() && strcasecmp(field.searchOption.c_str(), field.label.c_str()) == 0) {
            field.optionText = *label;
        }
        field.label = *label;
    }
}

int DomainSettings::findUrlAttribute(const std::string& name) const
{
    return findByAttribute(UrlAttributes, name);
}

int DomainSettings::findImgAttribute(const std::string& name) const
{
    return findByAttribute(ImgAttributes, name);
}

int DomainSettings::findWtaiAttribute(const std::string& name) const
{
    return findByAttribute(WtaiAttributes, name);
}

bool DomainSettings::setAddValue(const std::string& formKey, const std::string& value)
{
    for (AddAttribute& record : AddAttributes) {
        if (record.formKey == formKey) {
            record.value = value;
            return true;
        }
    }
    return false;
}

std::string DomainSettings::addValueOf(const std::string& attributeName) const
{
    int position = findByAttribute(AddAttributes, attributeName);
    // An unknown attribute and one without a value both give an empty string.
    return position < 0 ? std::string() : AddAttributes[position].value;
}

int DomainSettings::firstMissingMandatory() const
{
    for (std::size_t i = 0; i < AddAttributes.size(); ++i) {
        if (AddAttributes[i].mandatory && AddAttributes[i].value.empty()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int DomainSettings::filledAddCount() const
{
    int count = 0;
    for (const AddAttribute& record : AddAttributes) {
        if (!record.value.empty()) {
            ++count;
        }
    }
    return count;
}
