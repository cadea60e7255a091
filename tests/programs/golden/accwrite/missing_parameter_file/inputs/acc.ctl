!Title:
Golden case: the parameter file does not exist
!Name of summary file:
acc.sum
!Name of parameter file:
absent.params
!Stem of the SMC file names:
acc
!amag, r:
 6.0 20.0
!nsims_total, nsims_start, nsims:
 2 1 2
