#!/usr/bin/python3
"""Markdown articles for markdown.sh, written into FOLDER as NAME.md:

    hostile_markdown.py FOLDER

The hostile ones are the inputs known to make CommonMark converters slow
(cmark's own list of pathological cases, and the table, footnote and
strikethrough cases of cmark-gfm), each as large as the builder's limits let
it be: 2 MB, at most 1000 "[" in a paragraph, quotes 32 deep, tables of 128
columns and 200,000 cells. A few go past a limit, to show what the builder refuses and what it
would have cost. course_*.md are articles as authors write them.
"""

import os
import sys

LIMIT = 2 * 1024 * 1024


def fill(unit, size=LIMIT):
    return unit * (size // len(unit))


def paragraphs(unit, per_paragraph):
    return fill(unit * per_paragraph + "\n\n")


def course_article(size):
    """Sections of prose with emphasis, links, a list, a table, a task list,
    code and a footnote, until size bytes."""
    words = ("the hive stays calm when smoke drifts over the frames and a veil keeps the face safe while "
             "honey flows through the summer months").split()
    out = []
    n = 0
    while sum(len(p) for p in out) < size:
        n += 1
        prose = []
        for i in range(6):
            line = " ".join(words[(n * 7 + i * 3 + k) % len(words)] for k in range(12))
            prose.append(line[0].upper() + line[1:] + (", see [the notes](notes.md)" if i == 2 else "") +
                         (" and **smoke** it" if i == 4 else "") + ".")
        note = n % 5 == 0  # a 2 MB article with some 400 footnotes
        out.append("## Section %d\n\n%s\n\nRead https://bees.example/page%d for more.%s\n\n"
                   "- a *frame*\n- a [smoker](tools.md)\n- gloves\n\n"
                   "| Tool | Use | Price |\n|:-----|:---:|------:|\n| smoker | calm | 30 EUR |\n"
                   "| veil | face | 12 EUR |\n\n- [x] check the queen\n- [ ] add a super\n\n"
                   "```\nframes = 10\n```\n\n%s"
                   % (n, "\n".join(prose), n % 100, "[^n%d]" % n if note else "",
                      "[^n%d]: A note on section %d.\n\n" % (n, n) if note else ""))
    return "".join(out)[:size]


def cases():
    c = {}
    # cmark's pathological list, at the limits
    c["brackets_bang_open_close"] = paragraphs("![[]()", 500)
    c["brackets_open_many"] = paragraphs("[a", 1000)
    c["brackets_link_closers_no_openers"] = fill("a]")
    c["brackets_link_openers_emph_closers"] = paragraphs("[ a_", 1000)
    c["brackets_paren_pattern"] = paragraphs("[ (](", 1000)
    c["links_unclosed_angle"] = paragraphs("[a](<b", 1000)
    c["links_unclosed"] = paragraphs("[a](b", 1000)
    c["links_every_list_item"] = fill("- [a link](a.md) and ![a picture](b.png)\n")
    c["emphasis_nested"] = "*a **a " * 140000 + "b" + " a** a*" * 140000
    c["emphasis_closers_no_openers"] = fill("a_ ")
    c["emphasis_openers_no_closers"] = fill("_a ")
    c["emphasis_mismatched"] = fill("*a_ ")
    c["emphasis_multiple_of_three"] = "a**b" + fill("c* ", LIMIT - 4)
    c["emphasis_star_run"] = "*" * (LIMIT // 2 - 1) + "a" + "*" * (LIMIT // 2 - 1)
    c["backticks_many"] = fill("e`` ")
    c["backticks_runs"] = "".join("e" + "`" * x for x in range(1, 2040))
    c["html_unclosed_comment"] = "</" + fill("<!--", LIMIT - 2)
    c["quotes_at_the_limit"] = fill(">" * 32 + " deep\n")
    c["lists_nested_deep"] = "".join("  " * x + "* a\n" for x in range(1400))
    c["lists_nested_on_one_line"] = fill("* " * 200 + "a\n")
    c["nul_bytes"] = fill("abc\0de\0")
    c["reference_definitions"] = "".join("[r%d]: /u%d\n\n" % (i, i) for i in range(100000))
    c["plain_text"] = "a" * LIMIT
    # GitHub's extras
    c["strike_single_tildes"] = fill("~a ")
    c["strike_double_tildes"] = fill("~~a ")
    # 200,000 cells at most, a row counting as wide as its header
    c["tables_many_small_at_limit"] = "a|b\n-|-\nc|d\n\n" * 49999
    c["tables_many_small_past_limit"] = fill("a|b\n-|-\nc|d\n\n")
    c["tables_many_rows_at_limit"] = "| a | b |\n|---|---|\n" + "| x | y |\n" * 99998
    c["tables_many_rows_past_limit"] = "| a | b |\n|---|---|\n" + fill("| x | y |\n", LIMIT - 20)
    head = "x|" * 128 + "\n" + "-|" * 128 + "\n"
    c["tables_widest_at_limit"] = (head + ("x|" * 128 + "\n") * 60 + "\n") * 25
    c["tables_widest_past_limit"] = fill(head + ("x|" * 128 + "\n") * 60 + "\n")
    c["tables_widest_short_rows_at_limit"] = head + "x\n" * 1560 + "\n"
    c["tables_delimiter_rows_in_a_paragraph"] = fill("a|b\n-|-|-\n")
    c["tables_header_below_long_paragraph"] = fill("a\n", LIMIT // 2) + "a|b\n-|-\n" + fill("c|d\n", LIMIT // 2 - 16)
    c["tables_too_wide"] = fill("x|" * 1000 + "\n" + "-|" * 1000 + "\n" + "x|" * 1000 + "\n\n")
    c["tables_short_rows_filled"] = "x|" * 1000 + "\n" + "-|" * 1000 + "\n" + fill("x\n", LIMIT - 4002)
    c["tasks_everywhere"] = fill("- [ ] a\n- [x] b\n")
    c["footnotes_refs_to_one_note"] = "".join("[^a] " + ("\n\n" if i % 900 == 899 else "") for i in range(1999)) + \
        "\n\n[^a]: note\n"
    c["footnotes_marks_past_the_limit"] = "".join("[^a] " + ("\n\n" if i % 900 == 899 else "") for i in range(400000)) + \
        "\n\n[^a]: note\n"
    c["footnotes_undefined"] = paragraphs("[^a] ", 1000)
    # the paragraph holes: lines that only look like a new paragraph
    c["brackets_after_hash_lines"] = fill("#" + "![[]()" * 499 + "\n")
    c["brackets_after_other_numbers"] = "a\n" + fill("2. " + "![[]()" * 499 + "\n", LIMIT - 2)
    # as authors write them
    c["course_article_100k"] = course_article(100 * 1024)
    c["course_article_2m"] = course_article(LIMIT)
    return c


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, text in cases().items():
        data = text.encode()
        assert len(data) <= LIMIT, (name, len(data))
        with open(os.path.join(folder, name + ".md"), "wb") as f:
            f.write(data)


main()
