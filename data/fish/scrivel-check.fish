# SPDX-License-Identifier: Apache-2.0
# fish completion for scrivel-check: its own options while only they came before (they begin with "--"),
# with the values of --format= and --disable= (check names, a list with commas) and file names for
# --files0-from=; then scrivel's options after a "-", and file and folder names (a name that begins with
# "-" as ./-name). Installed as share/fish/vendor_completions.d/scrivel-check.fish.

function __scrivel_check_complete
    set -l token (commandline -ct)
    set -l open 1
    for word in (commandline -opc)[2..-1]
        string match -qr -- '^--.' $word; or begin
            set open 0
            break
        end
    end
    set -l checks keyword-typo no-name terminator-joined duplicate-name scrivel-diagnostic near-miss \
        byte-order-mark page-break target-in-comment part-mismatch
    if test $open = 1; and string match -q -- '--format=*' $token
        printf '%s\n' --format=text --format=json --format=sarif
    else if test $open = 1; and string match -q -- '--disable=*' $token
        set -l given (string replace -r -- '[^=,]*$' '' $token)
        for check in $checks
            printf '%s%s\n' $given $check
        end
    else if test $open = 1; and string match -q -- '--files0-from=*' $token
        set -l value (string replace -- '--files0-from=' '' $token)
        test -z "$value"; and echo -- --files0-from=-
        for path in $value*
            test -d $path; and set path $path/
            echo -- --files0-from=$path
        end
    else if string match -qr -- '^-(com|pre|suf)=' $token
        return
    else if string match -q -- '-*' $token
        if test $open = 1
            printf '%s\t%s\n' \
                --help 'print the help' \
                --version 'print the version' \
                --list-checks 'list the checks' \
                --format= 'the form of the findings: text, json or sarif' \
                --disable= 'run without these checks' \
                --files0-from= 'also check the files named in a list'
        end
        printf '%s\t%s\n' \
            -auto 'choose the format by the file suffix (c, adb)' \
            -c 'read the files after it as C' \
            -ada 'read the files after it as Ada' \
            -com= 'set the text that opens a comment' \
            -pre= 'set the text that opens a mark' \
            -suf= 'set the word that ends a mark text'
    else
        for path in $token*
            test -d $path; and set path $path/
            string replace -r -- '^-' './-' $path
        end
    end
end

complete -c scrivel-check -f -a '(__scrivel_check_complete)'
