# Sourced before the commands of reading.md, in their folder: the package a
# reader has just downloaded, so not yet executable. $1 is the examples folder.
cp -r "$1/article-course" course-folder
coursewright-cli build course-folder --name "My Course" --days 1 -o ecourse.run --quiet
rm -rf course-folder
chmod -x ecourse.run
