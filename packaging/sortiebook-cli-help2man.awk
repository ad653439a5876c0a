# sortiebook-cli's --help as help2man reads it, for the manual page:
#  - each usage after the first on an "or:" line, the lines continuing a usage joined to it;
#  - a description continues at the column its first line's text starts at, where help2man
#    looks for it (SORTIEBOOK_THREADS runs past the column the others share);
#  - "Exit status:" starts a section of its own;
#  - --help is told as the manual page sees it, not as "this text".
function put(text) {
  if (held) print line
  line = text
  held = 1
}
function blanks(n,    s) {
  s = ""
  while (length(s) < n) s = s " "
  return s
}
/^Usage:/ { usage = 1 }
usage && /^$/ { usage = 0 }
usage && /^ +sortiebook-cli / { sub(/^ +/, "   or: ") }
usage && /^ +\[/ { sub(/^ +/, " "); line = line $0; next }
usage { put($0); next }

/^[^ ]/ || /^$/ { column = 0 }
{ sub(/shows this text$/, "shows the usage and the options in brief") }
/^Exit status: / { put("*Exit status*"); sub(/^Exit status: /, "") }
# A name and its description: "  NAME   text", the name's words one blank apart.
/^  [^ ]/ && match($0, /^  [^ ]+( [^ ]+)*  +[^ ]/) { column = RLENGTH - 1; put($0); next }
column && /^   +[^ ]/ { sub(/^ +/, ""); $0 = blanks(column) $0 }
{ put($0) }
END { if (held) print line }
