// Placeholder: filled in as the controls are written.
#pragma once

#include "vcl/Controls.h"
