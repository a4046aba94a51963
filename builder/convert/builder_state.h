#pragma once
// The builder dialog's state: what the author entered and picked. The dialog,
// the validation, the settings file, the build and the page generators all
// read and write this one struct. Field names are the settings keys.

#include "builder/convert/page_layout.h"

#include <string>

namespace kv {

// Where a path came from. A course folder's settings file is outside input
// (it may come with a course downloaded from anyone), so an image path read
// from it must name a picture inside the course folder; what the author
// picks in this run (Browse, an option) or kept from an earlier Create is
// the author's own.
enum class ValueOrigin {
    Author,
    FolderSettings,
};

struct BuilderState {
    // Text fields bound to controls.
    std::string ProductName;
    std::string WebName;
    std::string WebLink;
    std::string WebAdvert;
    std::string AdvertTitle;     // first advert (hidden controls)
    std::string AdvertText;
    std::string AdvertLinkText;
    std::string AdvertLink;
    std::string AdvertTitle2;    // second advert (the visible one)
    std::string AdvertText2;
    std::string AdvertLinkText2;
    std::string AdvertLink2;
    std::string AffilSignupPage;
    std::string YourName;
    std::string DaysApart;       // the days between parts, as typed
    std::string SourcePattern;   // the "Filename" line
    std::string AdvertImageName; // file-name parts shown in the dialog
    std::string AdvertImageName2;

    // Check boxes (0 or 1).
    int UseFrontPage = 0;
    int AllowExtract = 0;
    int ShowDisclaimer = 0;

    // Paths bound to no control.
    std::string SourcePath;       // the file picked with Select File
    std::string AdvertImagePath;  // first advert's image
    std::string AdvertImagePath2; // second advert's image
    ValueOrigin AdvertImageOrigin = ValueOrigin::Author;
    ValueOrigin AdvertImageOrigin2 = ValueOrigin::Author;

    // Not settings-file keys: the layout is remembered in the builder's own
    // profile (the folder's file has a fixed format), and whether the folder
    // holds a course.css is found by each build's scan.
    PageLayout Layout = PageLayout::Classic;
    bool LinkCourseStyle = false;
};

} // namespace kv
