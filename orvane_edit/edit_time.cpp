#include "orvane_edit/edit_time.h"
