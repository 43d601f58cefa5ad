"""The main window as the real-window tests drive it: its size, the places
of its controls (left, top, width, height) and what tells its pages apart,
and the helpers that work with them."""

WINDOW_SIZE = (602, 400)
# Where the pointer rests between clicks: on the desktop, so that no control
# shows its hint balloon in a screenshot or a comparison.
POINTER_REST = (5, 5)
# A page transition lasts about half a second.
SETTLE = 1.0

# Places within the main window.
PAGE_AREA = (151, 82, 418, 285)
OPEN_BUTTON = (14, 8, 100, 39)
NEW_BUTTON = (14, 48, 100, 39)
SAVE_BUTTON = (14, 88, 100, 39)
SAVE_AS_BUTTON = (14, 128, 100, 39)
EXIT_BUTTON = (14, 199, 100, 39)
COMPILE_BUTTON = (89, 271, 39, 59)
CLOSE_MARK = (566, 50, 19, 20)
# Places within the page area: the project page.
WEB_DIRECTORY_FIELD = (120, 67, 273, 22)
STARTUP_PAGE_FIELD = (121, 99, 273, 22)
TITLE_FIELD = (120, 130, 273, 21)
COMPILED_WEB_FIELD = (120, 163, 273, 22)
PREFERENCES_BUTTON = (156, 219, 98, 35)
# The preferences page.
ALLOW_PRINT_MARK = (18, 190, 16, 17)  # the box's square, left of its caption
SET_PASSWORDS_BUTTON = (306, 208, 94, 25)
# The password pages.
ADD_BUTTON = (11, 168, 85, 30)
PAGE_FIELD = (122, 107, 273, 22)
PASSWORD_FIELD = (121, 139, 274, 21)
OK_BUTTON = (7, 245, 68, 30)  # the same place on the preferences and password pages
# The compile page's button: Abort while a compile runs, Back once it is done.
ABORT_BUTTON = (160, 222, 98, 35)
# The part of the page area that tells the pages apart. Above it the
# preferences page plays its preview animation, which never stands still.
PAGE_SIGNATURE = (0, 105, 418, 180)


def centre(control):
    return (control[0] + control[2] // 2, control[1] + control[3] // 2)


def differing_share(first, second):
    """The share of pixels (RGB triples) that differ between two pictures
    of one size."""
    pixels = len(first) // 3
    differing = sum(1 for i in range(0, len(first), 3) if first[i:i + 3] != second[i:i + 3])
    return differing / pixels
