# Application and form components: the hot key is grabbed on the X root
# window and its display test presses it through XTest under Xvfb; the
# magnet reads the X display's monitors through RandR.
PACKAGES += libx11-dev libxtst-dev libxrandr-dev xvfb
