# Log lines name their source ("[file:line] L/function") in every build type.
# Qt keeps the message context only where QT_NO_DEBUG is not defined, that
# is in Debug builds; every other build type asks for it here. (Debug needs
# nothing: the definition would only change every command line.)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:QT_MESSAGELOGCONTEXT>)
