#pragma once
// Documents made at test time from LibreOffice's own templates, so that tests meet what users'
// documents hold: tables, fields, input fields, frames, lists. For tests that drive the real
// office through the word-processing control; include it only where platform_textcontrol links.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/textcontrol/txtextcontrol.h"
#include "testsupport/test_support.h"

namespace testsupport {

// The templates the tests use, by what they hold.
struct TemplateDocument {
    const char* name;  // a short name for the documents made from it
    const char* path;  // below kLibreOfficeTemplates
};
inline const std::vector<TemplateDocument>& TemplateDocuments() {
    static const std::vector<TemplateDocument> documents = {
        // A title, then a table of two columns with empty cells and empty rows.
        {"cv", "personal/CV.ott"},
        // A frame of sender lines, input fields, a date field and line breaks inside paragraphs.
        {"letter", "officorr/Modern_business_letter_sans_serif.ott"},
        // Headings, bulleted lists with empty items.
        {"resume", "personal/Resume1page.ott"},
    };
    return documents;
}

// The document formats the tests make: DOCX, DOC and RTF, with their extensions.
struct DocumentFormat {
    int format;
    const char* extension;
};
inline constexpr DocumentFormat kTemplateFormats[] = {{13, "docx"}, {9, "doc"}, {5, "rtf"}};

// Makes folder/<name>.<extension> from the template in the format, through control (which then
// holds the template); its path, or "" after a failure of the current test.
inline std::string MakeFromTemplate(platform::textcontrol::TXTextControl& control, const std::string& folder,
                                    const TemplateDocument& document, const DocumentFormat& format) {
    // The control's own format reads a template as the document it would start.
    const std::string copy = folder + "/" + document.name + "-template.odt";
    std::error_code error;
    std::filesystem::copy_file(std::string(kLibreOfficeTemplates) + "/" + document.path, copy,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        ADD_FAILURE() << "no template " << document.path << ": " << error.message();
        return {};
    }
    const std::string target = folder + "/" + document.name + "." + format.extension;
    if (auto raised = control.Load(copy, 0, 3)) {
        ADD_FAILURE() << "cannot load " << copy << ": " << raised.Description;
        return {};
    }
    if (auto raised = control.Save(target, 0, format.format)) {
        ADD_FAILURE() << "cannot save " << target << ": " << raised.Description;
        return {};
    }
    if (!std::filesystem::exists(target)) {
        ADD_FAILURE() << "not saved: " << target;
        return {};
    }
    return target;
}

// A document's text as the office's own text export writes it (the text of `soffice --cat`):
// tables cell by cell, fields as they show, line ends as "\n". Made through control.
inline std::string ExportedText(platform::textcontrol::TXTextControl& control, const std::string& path, int format,
                                const std::string& folder) {
    if (auto raised = control.Load(path, 0, format)) {
        ADD_FAILURE() << "cannot load " << path << ": " << raised.Description;
        return {};
    }
    const std::string text = folder + "/exported-text.txt";
    if (auto raised = control.Save(text, 0, 1)) {
        ADD_FAILURE() << "cannot save the text of " << path << ": " << raised.Description;
        return {};
    }
    std::string bytes = ReadFile(text);
    std::filesystem::remove(text);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    std::string lines;
    for (const char c : bytes)
        if (c != '\r') lines += c;
    return lines;
}

}  // namespace testsupport
