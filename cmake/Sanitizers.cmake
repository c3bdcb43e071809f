# Sanitizer builds of the whole tree, tests included:
#   -DTAGWISE_SANITIZE="address;undefined"   AddressSanitizer (with LeakSanitizer) and UBSan
#   -DTAGWISE_SANITIZE=thread                ThreadSanitizer
# Leaks in libraries outside our code are suppressed by name in
# cmake/lsan.supp; scripts/test points LSAN_OPTIONS at it.
set(TAGWISE_SANITIZE "" CACHE STRING "Sanitizers to build with: address;undefined, or thread")

if(TAGWISE_SANITIZE)
    set(known address undefined leak thread)
    foreach(sanitizer IN LISTS TAGWISE_SANITIZE)
        if(NOT sanitizer IN_LIST known)
            message(FATAL_ERROR "TAGWISE_SANITIZE: unknown sanitizer '${sanitizer}' (known: ${known})")
        endif()
    endforeach()
    if("thread" IN_LIST TAGWISE_SANITIZE AND "address" IN_LIST TAGWISE_SANITIZE)
        message(FATAL_ERROR "TAGWISE_SANITIZE: thread and address cannot be combined")
    endif()

    list(JOIN TAGWISE_SANITIZE "," sanitizers)
    add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${sanitizers})
    if("undefined" IN_LIST TAGWISE_SANITIZE)
        # A finding ends the process, so that it fails the test instead of
        # scrolling past in its output.
        add_compile_options(-fno-sanitize-recover=undefined)
        add_link_options(-fno-sanitize-recover=undefined)
    endif()
    message(STATUS "Sanitizers: ${sanitizers}")
endif()
