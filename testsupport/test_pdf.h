#pragma once
// Small PDFs written by hand for tests: objects numbered from 1 in the order given, a classic
// cross-reference table and a trailer. Enough for MuPDF and Poppler to open, and nothing we ship.
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// objects[i] is the body of object i + 1; object 1 must be the catalog. trailerExtra is added to
// the trailer dictionary (for example "/Info 9 0 R").
inline std::string AssemblePdf(const std::vector<std::string>& objects, const std::string& trailerExtra = "") {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    if (!trailerExtra.empty()) pdf += " " + trailerExtra;
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace testsupport
