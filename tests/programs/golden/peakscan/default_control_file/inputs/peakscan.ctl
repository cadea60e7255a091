!Line 2 below: title
Golden cases on a two-corner source
!Line 4 below: parameter file
  joyner.params
!Line 6 below: summary file
joyner.sum
!Line 8 below: column file
joyner.col
!Line 10 below: stem, columns 2 to 5 (none here)

!damp, perosc, amag, r
 0.05 0.1 7.5 15.0
 0.05 -1.0 5.5 100.0
 0.05 0.0 6.0 200.0
 0.05 4.0 6.0 200.0
 0.05 0.0 7.0 10.0
