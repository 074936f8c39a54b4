# SPDX-License-Identifier: Apache-2.0
# fish completion for scrivel: the options after a "-", nothing for the values of -com=, -pre= and -suf=,
# file and folder names otherwise, as fish completes them for any command (after ~/, $HOME/, a quote or
# an escaped blank), but a name that begins with "-" as ./-name, since -name would be taken as an option.
# Installed as share/fish/vendor_completions.d/scrivel.fish, where fish finds it by itself.

function __scrivel_complete
    set -l token (commandline -ct)
    switch $token
        case '-com=*' '-pre=*' '-suf=*'
            return
        case '-*'
            printf '%s\t%s\n' \
                -auto 'choose the format by the file suffix (c, adb)' \
                -c 'read the files after it as C' \
                -ada 'read the files after it as Ada' \
                -com= 'set the text that opens a comment' \
                -pre= 'set the text that opens a mark' \
                -suf= 'set the word that ends a mark text'
        case '*'
            # fish's own file completion, as for a command it has no completions for; the token goes in as
            # it was typed, quotes and escapes included.
            set -l files (complete -C "__scrivel_any_file $token")
            # After "" or ".", the names that begin with "-" are offered as ./-name (fish shows them once
            # a "." is typed).
            if contains -- "$token" '' .
                set -a files (complete -C '__scrivel_any_file ./-')
            end
            string replace -r -- '^-' './-' $files
    end
end

complete -c scrivel -f -a '(__scrivel_complete)'
