// What the tests read back from a PDF: a command's output, and the sheets and their words
// as pdftotext -bbox gives them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tarnik {

inline std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    char buf[4096];
    std::size_t n = 0;
    while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

struct Word {
    double x0, y0, x1, y1;
    std::string text;
};
struct Sheet {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// The sheets and their words as pdftotext -bbox gives them.
inline std::vector<Sheet> sheets_of(const std::string& pdf) {
    const std::string xml = run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<Sheet> out;
    for (std::size_t at = xml.find("<page "); at != std::string::npos; at = xml.find("<page ", at + 1)) {
        Sheet s;
        std::sscanf(xml.c_str() + at, "<page width=\"%lf\" height=\"%lf\"", &s.width, &s.height);
        const std::size_t end = xml.find("</page>", at);
        for (std::size_t w = xml.find("<word ", at); w != std::string::npos && w < end; w = xml.find("<word ", w + 1)) {
            Word word{};
            std::sscanf(xml.c_str() + w, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &word.x0,
                        &word.y0, &word.x1, &word.y1);
            const std::size_t open = xml.find('>', w) + 1;
            word.text = xml.substr(open, xml.find("</word>", open) - open);
            s.words.push_back(word);
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace tarnik
