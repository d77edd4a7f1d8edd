// What labels.cpp keeps to itself but its tests call: the internals of
// the room, declared here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/labels.h"
#include "model/context.h"

namespace yarshift {

// Structures the block a label line begins, by the label's role. Reads and
// changes label.role and, in ctx.state, indent, openBlocks, openIfs,
// elseCount, extraIfs, openDoLoops and the block-if stack; reads
// inFunction and functionClosed. Writes the block's keyword line into the
// output; nesting errors go to the log and the output. By role:
//  - none, in a function whose body is closed, nothing open: the label
//    becomes an assumed function ("; TO BE CHECK Function assume", warning);
//  - none otherwise: "while (1)" opens a loop, one level in; the role
//    becomes kRoleWhile + openBlocks (a negative openBlocks is taken as 0);
//  - kRoleDoUntil: "do", one level in, one more open do loop;
//  - a function role (negative): CloseAllBlocks with the function; the head
//    follows in ExpandLabel;
//  - any other role (the if level its jumps gave it, or kRoleWhile from the
//    reference file): the if that jumps here ends ("endif", one level out,
//    one block and one if fewer, then CloseExtraIfs), or a then-branch whose
//    else was written ends (one else fewer), or a while label opens
//    "while(1)", one level in; a role that fits none of these is a nesting
//    error (elseCount becomes 0). Block-ifs that templates opened inside the
//    closed blocks are then closed with "endif" each.
void DefineLabel(Context& ctx, LabelEntry& label);

}  // namespace yarshift
