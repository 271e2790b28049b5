// PDF documents written for tests: pages each filled with one colour, with a
// correct cross-reference table.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace plat::test {

struct TestPage {
  double width, height;  // points
  // Copied unchanged into the page's content stream, so it must not be null.
  const char* fill;      // "r g b" in 0..1
};

// Object numbers are positions in `objects` plus one: 1 is the catalog, 2 the page tree, then page
// i takes 3 + 2i and its content 4 + 2i. Pushing in another order breaks the references.
inline std::string MakePdf(const std::vector<TestPage>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  // Two pages give "3 0 R 5 0 R ".
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    char box[128];
    std::snprintf(box, sizeof box, "0 0 %g %g", pages[i].width, pages[i].height);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(box) + "] /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R >>");
    const std::string content = std::string(pages[i].fill) + " rg 0 0 " + box + " re f";
    // The length leaves out the newline before endstream.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the append, so it points at the object's number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 heads the free list, hence one entry more than there are objects.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // The space before the newline makes each entry the required 20 bytes.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace plat::test
