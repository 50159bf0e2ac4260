# Branch-likely forms, delay slots that matter, and instructions the compiler seldom emits.
    .set noreorder
    .set noat
    .text

# v0 = 3 * (n - 1) + 100 for n >= 1: the likely delay slot runs only while the loop goes on.
    .globl likely_count
    .type likely_count, @function
likely_count:
    move    $v0, $zero
1:  addiu   $a0, $a0, -1
    bnezl   $a0, 1b
    addiu   $v0, $v0, 3
    jr      $ra
    addiu   $v0, $v0, 100
    .size likely_count, .-likely_count

# v0 = 7 when a0 == a1, else 9; then the other likely forms on a0.
    .globl likely_select
    .type likely_select, @function
likely_select:
    beql    $a0, $a1, 1f
    li      $v0, 7
    li      $v0, 9
1:  bltzl   $a0, 2f
    addiu   $v0, $v0, 0x100
2:  blezl   $a0, 3f
    addiu   $v0, $v0, 0x200
3:  bgtzl   $a0, 4f
    addiu   $v0, $v0, 0x400
4:  bgezl   $a0, 5f
    addiu   $v0, $v0, 0x800
5:  bnel    $a0, $a1, 6f
    addiu   $v0, $v0, 0x1000
6:  jr      $ra
    nop
    .size likely_select, .-likely_select

# The branch compares a0 before its delay slot changes it; jal's delay slot stores the argument.
    .globl delay_slots
    .type delay_slots, @function
delay_slots:
    addiu   $sp, $sp, -24
    sw      $ra, 20($sp)
    move    $v1, $zero
    beq     $a0, $zero, 1f
    addiu   $a0, $a0, 5          # runs on both paths
    addiu   $v1, $v1, 1
1:  jal     delay_leaf
    sw      $a0, 16($sp)         # stored before the call sees it
    lw      $t0, 16($sp)
    addu    $v0, $v0, $t0
    b       2f
    addu    $v0, $v0, $v1
    addiu   $v0, $v0, 999        # never runs
2:  lw      $ra, 20($sp)
    jr      $ra
    addiu   $sp, $sp, 24
    .size delay_slots, .-delay_slots

    .globl delay_leaf
    .type delay_leaf, @function
delay_leaf:
    lw      $v0, 16($sp)         # the caller's stored argument
    jr      $ra
    sll     $v0, $v0, 1
    .size delay_leaf, .-delay_leaf

# Unaligned words, halves and bytes, both signs: out[0..5] from the bytes at a0 + a1.
    .globl unaligned
    .type unaligned, @function
unaligned:
    addu    $t0, $a0, $a1
    lwl     $t1, 0($t0)
    lwr     $t1, 3($t0)
    sw      $t1, 0($a2)
    lh      $t2, 0($a0)
    sw      $t2, 4($a2)
    lhu     $t2, 2($a0)
    sw      $t2, 8($a2)
    lb      $t2, 1($a0)
    sw      $t2, 12($a2)
    lbu     $t2, 1($a0)
    sw      $t2, 16($a2)
    li      $t3, 0x11223344
    swl     $t3, 5($a2)
    swr     $t3, 8($a2)
    sb      $t3, 20($a2)
    jr      $ra
    sh      $t3, 22($a2)
    .size unaligned, .-unaligned

# Multiply and divide through HI/LO, division by zero included: out[0..7].
    .globl muldiv
    .type muldiv, @function
muldiv:
    mult    $a0, $a1
    mfhi    $t0
    mflo    $t1
    sw      $t0, 0($a2)
    sw      $t1, 4($a2)
    multu   $a0, $a1
    mfhi    $t0
    mflo    $t1
    sw      $t0, 8($a2)
    sw      $t1, 12($a2)
    div     $zero, $a0, $a1
    mfhi    $t0
    mflo    $t1
    sw      $t0, 16($a2)
    sw      $t1, 20($a2)
    divu    $zero, $a0, $a1
    mfhi    $t0
    mflo    $t1
    sw      $t0, 24($a2)
    sw      $t1, 28($a2)
    mthi    $a0
    mtlo    $a1
    mfhi    $v1
    mflo    $v0
    jr      $ra
    subu    $v0, $v0, $v1
    .size muldiv, .-muldiv

# 64-bit shifts and arithmetic on a0:a1 (high:low) into out[0..5] as high/low pairs.
    .globl wide
    .type wide, @function
wide:
    dsll32  $t0, $a0, 0
    dsll32  $t1, $a1, 0
    dsrl32  $t1, $t1, 0
    or      $t0, $t0, $t1        # t0 = a0:a1
    dsll    $t2, $t0, 4
    dsra32  $t3, $t0, 4
    daddu   $t4, $t2, $t3
    dsrl32  $t5, $t4, 0
    sw      $t5, 0($a2)
    sw      $t4, 4($a2)
    dsrav   $t5, $t0, $a1
    dsrl32  $t6, $t5, 0
    sw      $t6, 8($a2)
    sw      $t5, 12($a2)
    dsubu   $t5, $zero, $t0
    dsrl32  $t6, $t5, 0
    sw      $t6, 16($a2)
    sw      $t5, 20($a2)
    slt     $v0, $a0, $a1
    sltu    $v1, $a0, $a1
    sll     $v1, $v1, 1
    jr      $ra
    or      $v0, $v0, $v1
    .size wide, .-wide
