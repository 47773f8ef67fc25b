// Ends the slot macros of widget/layouts/layoutslots.h, so that they never reach the
// includers of a layout header. Included last by each layout header; no
// include guard.

#undef BRIMLET_LAYOUT_FIND_SLOTS
#undef BRIMLET_LAYOUT_SPACING_SLOTS
#undef BRIMLET_LAYOUT_MARGIN_STRING_SLOT
#undef BRIMLET_LAYOUT_MARGIN_SIDE_SLOTS
#undef BRIMLET_LAYOUT_MARGIN_SLOTS
#undef BRIMLET_BOX_LAYOUT_SLOTS
