# Makes OUT, a copy of the static library IN whose font objects (members named *.otf.o, *.ttf.o,
# *.ttc.o, *.cff.o: a font file turned into an object, its bytes in one writable .data section)
# have that section read-only, as .rodata. The other members are copied as they are, in their
# order. Run by the build: cmake -DIN=... -DOUT=... -DAR=... -DOBJCOPY=... -DWORK=... -P this.
foreach(variable IN ITEMS IN OUT AR OBJCOPY WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "readonly_fonts.cmake needs -D${variable}=")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status} ${errors}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${AR} t ${IN} OUTPUT_VARIABLE members RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${AR} cannot list ${IN}")
endif()
string(REGEX MATCHALL "[^\n]+\\.(otf|ttf|ttc|cff)\\.o" fonts "${members}")
file(COPY_FILE ${IN} ${OUT}.part)
if(fonts)
  run(${AR} x ${IN} ${fonts})
  # objcopy changes every member of an archive in one run: the fonts go through it as an archive
  # of their own (a run per font costs its start-up some two hundred times).
  run(${AR} rcS fonts.a ${fonts})
  run(${OBJCOPY} --rename-section .data=.rodata,alloc,load,readonly,data,contents fonts.a)
  run(${AR} x fonts.a)  # over the members taken out above
  # Replaced members keep their places in the archive; its symbol index is made again.
  run(${AR} rs ${OUT}.part ${fonts})
endif()
file(RENAME ${OUT}.part ${OUT})
file(REMOVE_RECURSE ${WORK})
