# Single operations whose console results are known: float to integer conversions at halves and
# at the integer limits, 32-bit results sign-extended in 64-bit registers, unordered compares.
    .set noreorder
    .set noat
    .set mips3
    .text

# out[0..4] = trunc, ceil, floor, cvt (round to nearest, even on ties), round of the single f12.
    .globl single_to_word
    .type single_to_word, @function
single_to_word:
    trunc.w.s $f0, $f12
    swc1    $f0, 0($a0)
    ceil.w.s $f0, $f12
    swc1    $f0, 4($a0)
    floor.w.s $f0, $f12
    swc1    $f0, 8($a0)
    cvt.w.s $f0, $f12
    swc1    $f0, 12($a0)
    round.w.s $f0, $f12
    jr      $ra
    swc1    $f0, 16($a0)
    .size single_to_word, .-single_to_word

# The same for the double f12.
    .globl double_to_word
    .type double_to_word, @function
double_to_word:
    trunc.w.d $f0, $f12
    swc1    $f0, 0($a0)
    ceil.w.d $f0, $f12
    swc1    $f0, 4($a0)
    floor.w.d $f0, $f12
    swc1    $f0, 8($a0)
    cvt.w.d $f0, $f12
    swc1    $f0, 12($a0)
    round.w.d $f0, $f12
    jr      $ra
    swc1    $f0, 16($a0)
    .size double_to_word, .-double_to_word

# 32-bit operations on a0 and a1, each whole 64-bit result stored at a2 + 8 * n.
    .globl sign_extended
    .type sign_extended, @function
sign_extended:
    addu    $t0, $a0, $a1
    sd      $t0, 0($a2)
    subu    $t0, $a0, $a1
    sd      $t0, 8($a2)
    sll     $t0, $a0, 1
    sd      $t0, 16($a2)
    srl     $t0, $a0, 1
    sd      $t0, 24($a2)
    sra     $t0, $a0, 1
    sd      $t0, 32($a2)
    lui     $t0, 0x8000
    sd      $t0, 40($a2)
    addiu   $t0, $a0, 1
    sd      $t0, 48($a2)
    mult    $a0, $a1
    mflo    $t0
    sd      $t0, 56($a2)
    mfhi    $t0
    sd      $t0, 64($a2)
    add     $t0, $a0, $a1
    sd      $t0, 72($a2)
    sub     $t0, $a0, $a1
    sd      $t0, 80($a2)
    addi    $t0, $a0, 1
    sd      $t0, 88($a2)
    dadd    $t0, $a0, $a1
    jr      $ra
    sd      $t0, 96($a2)
    .size sign_extended, .-sign_extended

# v0 = 1 when f12 < f14 unordered (c.ult.s), else 0.
    .globl unordered_less
    .type unordered_less, @function
unordered_less:
    c.ult.s $f12, $f14
    bc1t    1f
    li      $v0, 1
    move    $v0, $zero
1:  jr      $ra
    nop
    .size unordered_less, .-unordered_less
