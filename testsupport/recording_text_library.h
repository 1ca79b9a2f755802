#pragma once
// A stand-in for the text-extraction library that the PDF-to-text control talks through: it records
// every call with its arguments, in order, and answers as the test sets it up. For tests only.
#include <cstdint>
#include <string>
#include <vector>

#include "pdftextctl/text_library.h"

namespace testsupport {

class RecordingTextLibrary : public pdftextctl::TextLibrary {
public:
    // What the next calls answer.
    std::int32_t openStatus = 0;
    std::int32_t pageCount = 3;
    std::int32_t convertResult = 1;
    std::string convertFailure;  // what ConvertFailure answers (not recorded among the calls)

    // One line per call: the function's name and its arguments, such as "OpenPDF(/a.pdf,-1,u,o)",
    // "SetlineMaxSubscriptDeltaX(0.2)", "ConvertPDFToTextFile(0,0,7,/out.txt)", "ClosePDF(7)".
    std::vector<std::string> calls;

    std::int32_t OpenPDF(const std::string& path, std::int32_t ignoreProtect, const std::string& userPassword,
                         const std::string& ownerPassword, std::int32_t& handle) override {
        calls.push_back("OpenPDF(" + path + "," + std::to_string(ignoreProtect) + "," + userPassword + "," +
                        ownerPassword + ")");
        handle = openStatus == 0 ? 7 : 0;
        return openStatus;
    }
    std::int32_t GetNumPages(std::int32_t& handle) override {
        calls.push_back("GetNumPages(" + std::to_string(handle) + ")");
        return pageCount;
    }
    std::int32_t ConvertPDFToTextFile(std::int32_t firstPage, std::int32_t lastPage, std::int32_t& handle,
                                      const std::string& outputPath) override {
        calls.push_back("ConvertPDFToTextFile(" + Range(firstPage, lastPage, handle) + "," + outputPath + ")");
        return convertResult;
    }
    std::int32_t ConvertPDFToHTMLFile(std::int32_t firstPage, std::int32_t lastPage, std::int32_t& handle,
                                      const std::string& outputPath) override {
        calls.push_back("ConvertPDFToHTMLFile(" + Range(firstPage, lastPage, handle) + "," + outputPath + ")");
        return convertResult;
    }
    std::string ConvertFailure() override { return convertFailure; }
    void ClosePDF(std::int32_t& handle) override {
        calls.push_back("ClosePDF(" + std::to_string(handle) + ")");
        handle = 0;
    }
    void SetPageBreakString(const std::string& text) override { calls.push_back("SetPageBreakString(" + text + ")"); }
    void SetErrQuiet(std::int32_t quiet) override { calls.push_back("SetErrQuiet(" + std::to_string(quiet) + ")"); }
    void SetThreshold(pdftextctl::Threshold which, double value) override {
        calls.push_back(std::string(pdftextctl::InfoOf(which).setter) + "(" + Number(value) + ")");
    }

    // The calls whose line starts with name.
    std::vector<std::string> CallsTo(const std::string& name) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.compare(0, name.size() + 1, name + "(") == 0) found.push_back(call);
        }
        return found;
    }

    // Shortest text of a value, as the call lines show it ("0.2", "2", "-0.5").
    static std::string Number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", value);
        return text;
    }

private:
    static std::string Range(std::int32_t first, std::int32_t last, std::int32_t handle) {
        return std::to_string(first) + "," + std::to_string(last) + "," + std::to_string(handle);
    }
};

}  // namespace testsupport
