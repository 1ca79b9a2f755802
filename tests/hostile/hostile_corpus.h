#pragma once
// The hostile corpus, made on the spot in a test's own folder: broken and oversized PDFs and
// documents, awkward file names, job, settings and language files nobody should have written.
// Everything is generated; nothing here comes from outside. For tests only.
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testsupport/lomf_runner.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace hostile {

// Bytes that are no format at all, the same every run.
inline std::string Junk(std::size_t size, unsigned seed = 23) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

inline std::string OnePage(const std::string& mediaBox = "[0 0 200 200]") {
    return testsupport::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Contents 4 0 R >>",
                                     "<< /Length 18 >>\nstream\n0 0 1 rg 10 10 80 80 re f\nendstream"});
}

// A page tree whose node names itself among its kids.
inline std::string LoopingPageTree() {
    return testsupport::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

// Every offset of the cross-reference table points into nowhere, and so does startxref.
inline std::string BrokenXref() {
    std::string pdf = OnePage();
    const std::size_t table = pdf.find("xref\n");
    for (std::size_t at = pdf.find(" 00000 n", table); at != std::string::npos; at = pdf.find(" 00000 n", at + 1)) {
        pdf.replace(at - 10, 10, "9999999999");
    }
    const std::size_t start = pdf.find("startxref\n") + 10;
    pdf.replace(start, pdf.find('\n', start) - start, "77777");
    return pdf;
}

// Standard security handler with owner and user keys that match no password.
inline std::string EncryptedUnknownPassword() {
    std::string hexO;
    std::string hexU;
    for (int i = 0; i < 32; ++i) {
        hexO += "A5";
        hexU += "3C";
    }
    return testsupport::AssemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
         "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + hexO + "> /U <" + hexU + "> >>"},
        "/Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
}

// pages empty pages of one inch by one inch, all kids of one node.
inline std::string EmptyPages(int pages) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(i + 3) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return testsupport::AssemblePdf(objects);
}

// The PDFs of the corpus by name; good.pdf is the one that must convert.
struct NamedBytes {
    std::string name;
    std::string bytes;
    bool mustFail;  // false: the reader may repair it, but it must not hang or crash
};

inline std::vector<NamedBytes> PdfCorpus() {
    const std::string good = OnePage();
    std::vector<NamedBytes> files{
        {"zero-byte.pdf", "", true},
        {"broken-xref.pdf", BrokenXref(), false},
        {"looping-tree.pdf", LoopingPageTree(), false},
        {"encrypted.pdf", EncryptedUnknownPassword(), true},
        {"huge-page.pdf", OnePage("[0 0 14400 14400]"), false},
        {"not-a-pdf.pdf", Junk(5000), true},
    };
    for (std::size_t cut : {std::size_t{9}, good.size() / 3, good.size() / 2, good.size() - 12}) {
        files.push_back({"truncated-" + std::to_string(cut) + ".pdf", good.substr(0, cut), cut < good.size() / 2});
    }
    return files;
}

// The lines of a log (or of stderr) naming a failure of input: "Job # <n>  <text> - <input>".
inline std::vector<std::string> FailureRows(const std::string& log, const std::string& input) {
    std::vector<std::string> rows;
    // A log file's lines end with CR LF, and a bare LF there belongs to a line's text (a load error
    // on a command line puts the path on lines of its own); stderr's lines end with LF.
    const std::string lineEnd = log.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find(lineEnd, start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        const std::string tail = " - " + input;
        if (line.rfind("Job # ", 0) == 0 && line.size() > tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
            rows.push_back(line);
        }
        start = end + lineEnd.size();
    }
    return rows;
}

// True when a failure row for input carries a text between its number and the input.
inline bool HasFailureWithText(const std::string& log, const std::string& input) {
    for (const std::string& row : FailureRows(log, input)) {
        const std::size_t text = row.find("  ");
        const std::size_t dash = row.rfind(" - " + input);
        if (text != std::string::npos && dash > text + 2) return true;
    }
    return false;
}

// Every file below folder with its bytes, for a before-and-after comparison of the inputs.
inline std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
            files.push_back({it->path().string(), testsupport::ReadFile(it->path().string())});
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs lomf under a hard limit: a run that is still going after limitSeconds is killed (exit code
// 137 then), so a hang fails the test instead of stalling the suite.
inline testsupport::LomfRun RunLomf(const std::vector<std::string>& args, const std::string& home,
                                    const std::string& cwd, int limitSeconds = 120) {
    std::vector<std::string> all{"-s", "KILL", std::to_string(limitSeconds), LOMF_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProgram("/usr/bin/timeout", all, home, cwd);
}

}  // namespace hostile
