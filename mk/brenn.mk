# Brenn graphics: the demo runs one picture through a row of effects.
DEMOS += brenndemo
# The paint control demo draws a picture with the paint tools.
DEMOS += brenn2demo
# The drawn controls demo shows the buttons, markup, track bar and note.
DEMOS += brenn3demo
# The resampler benchmark compares against ImageMagick's resize.
BENCH_PACKAGES += imagemagick
# The XML object model reads through expat.
PACKAGES += libexpat1-dev
# The languages benchmark compares the XML object model against libxml2.
BENCH_PACKAGES += libxml2-dev
# The script language's benchmark runs Lua 5.4 embedded beside the scripts.
PACKAGES += liblua5.4-dev
# The turtle demo draws a turtle program's picture to turtledemo.png.
DEMOS += turtledemo
# The CSV table and grid printer demo edits a CSV file through its bound
# controls, filters a grid and prints it to PDF; the tests read printed
# grids back with pdftotext, pdfinfo and pdftoppm.
DEMOS += csvgriddemo
PACKAGES += poppler-utils
# The year planner demo shows the planner with notes beside a formula outline.
DEMOS += brenn4demo
# The spell checker's tests check texts against Debian's American word list.
PACKAGES += wamerican
# The simulation demo shows a logic circuit, a PID loop and a trend scope.
DEMOS += brennsimdemo
