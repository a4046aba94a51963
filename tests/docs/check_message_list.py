#!/usr/bin/env python3
"""Every message the builder can show must be in the author's guide.

The messages are read from the builder's own sources: each message constant
(constexpr std::string_view kName = "...";), each text written straight
into a call that shows a message, the texts put into a variable that such a
call is given, and the texts of a function that makes a message
(std::string ...Message(...)). A constant that is not a message is named
in kNotMessages below, so a new constant must be sorted one way or the other
and the guide cannot fall behind the code.

The guide lists each message as coursewright-cli prints it: on one line,
paragraphs joined with " - ", the values (%s, %d) written as words of its
own. So each piece of a message between its values must appear in the
guide's list.

    check_message_list.py REPOSITORY GUIDE
"""

import pathlib
import re
import sys

# Constants of the builder's sources that are not messages.
kNotMessages = {
    "kCliMessagePrefix",  # put before every error line; the guide says so
    "kDefaultPackageName", "kPartNameFormat", "kSettingsFileName", "kSettingsSection",
    "kDefaultAdvertLinkText", "kSaveDirSection", "kSaveDirKey", "kSaveDialogTitle",
    "kSavePresetName", "kSaveDefaultExtension", "kSaveFilter", "kSavePackageFilter",
    "kLineEndMarker", "kCrLf", "kBlankLine", "kHttp", "kHttps", "kTextSlot",
    "kSeparator", "kStartMarker", "kEndMarker",
    "kScheduleDaily", "kScheduleEveryNDays",  # the help page's text
    "kFrontPageName", "kContentsPageName", "kPlaceholderPageName", "kPlaceholderPageContent",
    "kHelpPageName", "kBackgroundImageName", "kProductsTag", "kAffiliateTag",
    "kHttpLinkMarker", "kHttpsLinkMarker", "kHttpScheme", "kHttpsScheme",
    "kOwnExecutableLink", "kLinuxPackageExtension", "kWindowsPackageExtension",
    "kDefaultPackageStem", "kPackageExtension", "kPackageBaseName", "kPackageFilter",
    "kDefaultWindowsPackageName", "kLinuxPackageFilter", "kWindowsPackageFilter",
    "kLinuxPlatformName", "kWindowsPlatformName",
    "kTextParagraph", "kTextBlock",  # the Markdown article's template pieces
    "kSignPasswordVariable",  # the name of an environment variable
    "kBannerStyle", "kPreviewBanner",  # the preview banner, which the guide quotes
    "kPageTitleSlot", "kTitleSeparator", "kClassicLayoutName", "kModernLayoutName", "kLayoutSection",
    "kLayoutKey", "kModernLayoutMarker", "kCourseStyleName",  # the layouts' names and pieces
}

# Calls that show a message; every text written into their arguments is
# (part of) a message.
kMessageCalls = ("ShowError", "ShowInformation", "AskYesNo", "ShowFormattedError",
                 "Refuse", "Fail", "FailImage", "CheckLink")

kCommonHeaders = ("common/file_io.h", "common/brand_table.h", "common/package_messages.h")

kStringLiteral = re.compile(r'"((?:\\.|[^"\\])*)"')
kConstant = re.compile(r'constexpr\s+std::string_view\s+(k\w+)\s*=\s*((?:"(?:\\.|[^"\\])*"\s*)+);')
kValue = re.compile(r"%[sdep]")
# What a statement "name = ...;" or "name += ...;" gives, strings kept whole.
kAssignment = r'\s*\+?=\s*((?:"(?:\\.|[^"\\])*"|[^;"])*);'


def StripComments(code):
    out = []
    i = 0
    while i < len(code):
        if code.startswith("//", i):
            end = code.find("\n", i)
            i = len(code) if end < 0 else end
        elif code.startswith("/*", i):
            end = code.find("*/", i + 2)
            i = len(code) if end < 0 else end + 2
        elif code[i] in "\"'":
            quote = code[i]
            j = i + 1
            while j < len(code) and code[j] != quote:
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        else:
            out.append(code[i])
            i += 1
    return "".join(out)


def Unescape(literal):
    return (literal.replace("\\n", "\n").replace("\\r", "\r").replace("\\t", "\t")
            .replace('\\"', '"').replace("\\\\", "\\"))


def Literals(text):
    return "".join(Unescape(m.group(1)) for m in kStringLiteral.finditer(text))


def OneLine(text):
    """The message as coursewright-cli prints it (OneLine in cli_messenger.cpp)."""
    def join(match):
        return " - " if match.group(0).count("\n") >= 2 else " "
    return re.sub(r"[ \t]*[\r\n][\r\n \t]*", join, text).strip()


def CallArguments(code, start):
    """The text between the parenthesis at start and its partner."""
    depth = 0
    i = start
    while i < len(code):
        c = code[i]
        if c in "\"'":
            quote = c
            i += 1
            while i < len(code) and code[i] != quote:
                i += 2 if code[i] == "\\" else 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return code[start + 1:i]
        i += 1
    return ""


def BuilderMessages(root):
    """(where, message) for every message text of the builder."""
    files = sorted(p for p in (root / "builder").rglob("*") if p.suffix in (".h", ".cpp"))
    files += [root / h for h in kCommonHeaders]
    messages = []
    unsorted = []
    for path in files:
        code = StripComments(path.read_text(encoding="utf-8"))
        where = str(path.relative_to(root))
        for match in kConstant.finditer(code):
            name, text = match.group(1), Literals(match.group(2))
            if name in kNotMessages:
                continue
            # Short constants such as "%d" pieces are not messages either way.
            if not re.search(r"[A-Za-z]{3}", text):
                continue
            messages.append((f"{where}: {name}", text))
        for call in kMessageCalls:
            for match in re.finditer(r"\b" + call + r"\s*\(", code):
                args = CallArguments(code, match.end() - 1)
                # A message built in a variable first: the texts put into it.
                first = args.split(",")[-1 if call in ("ShowFormattedError",) else 0].strip()
                variable = re.fullmatch(r"(?:std::string\()?([a-z]\w*)\)?", first)
                if variable:
                    for built in re.finditer(r"\b" + variable.group(1) + kAssignment, code):
                        args += " " + built.group(1)
                for literal in kStringLiteral.finditer(args):
                    text = Unescape(literal.group(1))
                    # A settings key given beside the message ("DaysApart").
                    if re.fullmatch(r"\w+", text):
                        continue
                    if re.search(r"[A-Za-z]{3}", text):
                        messages.append((f"{where}: {call}(...)", text))
        # A function that makes a message ("RepeatedEntryMessage"): the
        # texts of its body.
        for match in re.finditer(r"std::string\s+(\w*Message)\s*\([^)]*\)\s*\{", code):
            body = CallArguments(code.replace("{", "(").replace("}", ")"), match.end() - 1)
            for literal in kStringLiteral.finditer(body):
                text = Unescape(literal.group(1))
                if re.search(r"[A-Za-z]{3}", text):
                    messages.append((f"{where}: {match.group(1)}(...)", text))
        for match in re.finditer(r"constexpr\s+std::string_view\s+(k\w+)\s*=", code):
            if match.group(1) not in kNotMessages and not kConstant.match(code, match.start()):
                unsorted.append(f"{where}: {match.group(1)} (not a plain text constant)")
    return messages, unsorted


def MessageSection(guide):
    text = guide.read_text(encoding="utf-8")
    start = text.find("\n## Every message")
    if start < 0:
        sys.exit(f"{guide}: no section '## Every message'")
    end = text.find("\n## ", start + 1)
    section = text[start:] if end < 0 else text[start:end]
    return re.sub(r"\s+", " ", section)


def main():
    root = pathlib.Path(sys.argv[1])
    guide = pathlib.Path(sys.argv[2])
    section = MessageSection(guide)
    messages, unsorted = BuilderMessages(root)
    missing = []
    for where, text in messages:
        for piece in kValue.split(OneLine(text)):
            piece = re.sub(r"\s+", " ", piece).strip()
            if re.search(r"[A-Za-z]{3}", piece) and piece not in section:
                missing.append(f"{where}: [{piece}]")
    for line in unsorted:
        print(f"unsorted constant: {line}")
    for line in missing:
        print(f"not in the guide's list of messages: {line}")
    print(f"{len(messages)} message texts checked against {guide.name}")
    return 1 if missing or unsorted else 0


if __name__ == "__main__":
    sys.exit(main())
