// Writes the viewer's bundle as a C++ source: its text in raw string literals of less than
// 64 KiB each (the most a compiler must take), joined by the program when it writes a page.
// Usage: node embed.mjs BUNDLE.js OUT.cc
import fs from 'fs';

const [bundlePath, outPath] = process.argv.slice(2);
// A "</script" in the bundle would end the page's script element early.
const text = fs.readFileSync(bundlePath, 'utf8').replaceAll('</script', '<\\/script');
const delimiter = 'lrpage';
if (text.includes(`)${delimiter}"`)) throw new Error('the bundle holds the raw string delimiter');
const parts = [];
let start = 0;
while (start < text.length) {
  let end = Math.min(text.length, start + 30000);  // up to 4 bytes a character in UTF-8
  // Never between the halves of a surrogate pair.
  if (end < text.length && text.charCodeAt(end - 1) >= 0xd800 && text.charCodeAt(end - 1) < 0xdc00) end -= 1;
  parts.push(text.slice(start, end));
  start = end;
}
let out = '// Written by web/embed.mjs from the viewer\'s bundle when the program is built.\n';
out += '#include <string_view>\n\nextern const std::string_view kViewerBundleParts[];\n';
out += 'extern const unsigned kViewerBundlePartCount;\n\n';
out += 'const std::string_view kViewerBundleParts[] = {\n';
for (const part of parts) out += `    R"${delimiter}(${part})${delimiter}",\n`;
out += '};\nconst unsigned kViewerBundlePartCount = ' + parts.length + ';\n';
fs.writeFileSync(outPath + '.tmp', out);
fs.renameSync(outPath + '.tmp', outPath);
